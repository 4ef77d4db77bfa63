#pragma once
// A waypoint of the ground station's route, and the stored form of one.

#include <cstdint>
#include <string>

#include "persistence/ZYRManagedObjectContext.h"
#include "geo/Location.h"

// One stored waypoint: four texts ("%lf" degrees, "%ld" whole metres, "%ld" position).
class ZYRWaypointEntity : public ZYRManagedObject {
public:
    static std::string entityName() { return "ZYRWaypointEntity"; }
    static ZYREntityDescription entityDescription() {
        return {entityName(), {"latitude", "longitude", "height", "index"}};
    }
    std::string latitude() const { return valueForKey("latitude"); }
    std::string longitude() const { return valueForKey("longitude"); }
    std::string height() const { return valueForKey("height"); }
    std::string index() const { return valueForKey("index"); }
    void setLatitude(std::string v) { setValueForKey("latitude", std::move(v)); }
    void setLongitude(std::string v) { setValueForKey("longitude", std::move(v)); }
    void setHeight(std::string v) { setValueForKey("height", std::move(v)); }
    void setIndex(std::string v) { setValueForKey("index", std::move(v)); }
};

struct ZYRWaypoint {
    float height = 20.0f;             // metres
    std::uint32_t index = 0;          // route position from 1; 0 until set
    geo::Coordinate coordinate = geo::kInvalidCoordinate;  // map coordinates
    // Which waypoint of the ground station's route it is, for as long as the
    // route keeps it (the markers follow it); 0 outside a route. Not stored.
    std::uint64_t id = 0;

    // A latitude and longitude that are not both whole numbers within range
    // ("abc", "", "nan", 91) give the invalid coordinate: such a row cannot
    // be read. Height and index read their numeric prefix, 0 without one.
    static ZYRWaypoint waypointWithWaypointEntity(const ZYRWaypointEntity& entity);
    // Fills the entity's four texts.
    void writeTo(ZYRWaypointEntity& entity) const;

    friend bool operator==(const ZYRWaypoint& a, const ZYRWaypoint& b) {
        return a.height == b.height && a.index == b.index && a.id == b.id &&
               a.coordinate.latitude == b.coordinate.latitude && a.coordinate.longitude == b.coordinate.longitude;
    }
};

// The form in which waypoints travel to and from the 3D height editor.
struct ZYREditableWaypoint : ZYRWaypoint {};
