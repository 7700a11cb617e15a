/*
 * Passes each member of one guest service through a coercion, so "max_qty" sent as "5" or as 5.9
 * gives 5, and a value that is no object gives the defaults.
 */
#include "models/hotel_service.h"

namespace models {

HotelService HotelService::fromJson(const Json& v)
{
    HotelService s;
    s.id = intOr(member(v, "id"));
    s.maxQty = intOr(member(v, "max_qty"));
    s.name = strOr(member(v, "name"));
    s.description = strOr(member(v, "description"));
    s.price = asDouble(member(v, "price"));
    s.images = textList(member(v, "images"));
    s.excludeRooms = textList(member(v, "exclude_rooms"));
    s.maxQtyRooms = textList(member(v, "max_qty_rooms"));
    s.on = asBool(member(v, "on"));
    s.withDate = asBool(member(v, "with_date"));
    return s;
}

} // namespace models
