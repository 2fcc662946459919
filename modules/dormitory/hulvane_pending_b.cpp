// Windows of the module still to come (bookings, moves, bed cards, free beds, take-back, room groups,
// the copy into the bed columns):
// until each has its own file, its code answers as an unknown code.

#include "modules/dormitory/hulvane_windows.h"

namespace tavu::hulvane {

QWidget* openClassBookBed(HostScreen*, db::Connection*) {
    return notBuilt(303);
}
QWidget* openAdjustRoom(HostScreen*, db::Connection*) {
    return notBuilt(306);
}
QWidget* openPrintBedCard(HostScreen*, db::Connection*) {
    return notBuilt(307);
}
QWidget* openFreeBed(HostScreen*, db::Connection*) {
    return notBuilt(308);
}
QWidget* openGetbackRoom(HostScreen*, db::Connection*) {
    return notBuilt(309);
}
QWidget* openGroupStatus(HostScreen*, db::Connection*) {
    return notBuilt(310);
}
void runUpdateRoomStyle2(QWidget*, db::Connection*) {}

} // namespace tavu::hulvane
