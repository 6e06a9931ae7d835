#pragma once
// What the variable store knows of the quest's locations: how many there are, their
// labels, the `use_` locations (item actions) and which location a label names. The
// location index implements it; the store uses it for visit counters, the actions of
// items and the choice of the common location.

#include <cstdint>
#include <string_view>
#include <vector>

namespace zok {

class LocationNames {
 public:
  virtual ~LocationNames() = default;
  virtual uint32_t count() const = 0;
  // The label of a location as written.
  virtual std::string_view name(uint32_t index) const = 0;
  // The first location whose label equals name under case folding, or count().
  virtual uint32_t find_location(std::string_view name) const = 0;
  // Locations whose label begins with `use_` (any case), in text order.
  virtual const std::vector<uint32_t>& use_locations() const = 0;
};

}  // namespace zok
