// commands.cpp -- the command dispatcher and its table.
//
// Once per frame RControl_process drains the ring: each slot's name is
// looked up among the rows below, in the order of commands.def, and the
// row's handler runs with the fields of the command's shape. A name that no
// row knows is logged and the slot consumed. The rows hold only commands
// whose modules are built; the senders know all of commands.def.

#include "commands.h"

#include "arcinfdb.h"
#include "armode.h"
#include "bmode.h"
#include "coastdb.h"
#include "commands_list.h"
#include "dbank.h"
#include "dteddb.h"
#include "geo.h"
#include "grids.h"
#include "log.h"
#include "navchartdb.h"
#include "num.h"
#include "ppimode.h"
#include "radar.h"
#include "rangegatedb.h"
#include "rcontrol.h"
#include "rings.h"
#include "runtime.h"
#include "video.h"
#include "wiper.h"

#include <cmath>
#include <cstring>

// ---- Handlers, grouped by module

static void cmdEndSettings(const CommandArgs&) { RControl_setSettingsDone(1); }

// A handler for a command without arguments still takes the CommandArgs, left unnamed, because
// runSlot calls each row's handler the same way, as run(args).
static void cmdRuntimeReset(const CommandArgs&) { Runtime_reset(); }
static void cmdRuntimeSetBaseColor(const CommandArgs& a) { Runtime_setBaseColor(a.f0, a.f1, a.f2); }
static void cmdRuntimeSetEchoDrawMode(const CommandArgs& a) { Runtime_setEchoDrawMode(a.i0); }
static void cmdRuntimeSetRadarMode(const CommandArgs& a) { Runtime_setRadarMode(a.i0); }
static void cmdRuntimeSetRealTime(const CommandArgs&) { Runtime_setRealTime(); }
static void cmdRuntimeSetAsynchronous(const CommandArgs&) { Runtime_setAsynchronous(); }
static void cmdRuntimeSetFrequency(const CommandArgs& a) { Runtime_setFrequency(a.f0); }
static void cmdRuntimeSetNoise(const CommandArgs& a) { Runtime_setNoise(a.f0); }
static void cmdRuntimeClearNoise(const CommandArgs&) { Runtime_clearNoise(); }
static void cmdRuntimeSetDecay(const CommandArgs& a) { Runtime_setDecay(a.i0); }
static void cmdRuntimeSetRotationSpeed(const CommandArgs& a) { Runtime_setRotationSpeed(a.i0); }
static void cmdRuntimeSmoothLines(const CommandArgs& a) { Runtime_smoothLines(a.i0); }
// One contrast value goes unchanged to three modules, so a single command keeps them in step. A
// further layer with its own contrast would have to be added here to follow it.
static void cmdRuntimeSetContrast(const CommandArgs& a) {
    Runtime_setContrast(a.f0);
    DtedDb_setContrast(a.f0);
    RangeGateDb_setContrast(a.f0);
}
static void cmdRuntimeSetGridContrast(const CommandArgs& a) { Runtime_setGridContrast(a.f0); }
static void cmdRuntimeShowInfos(const CommandArgs& a) { Runtime_showInfos(a.i0); }
static void cmdRuntimeSetRotationOffset(const CommandArgs& a) { Runtime_setRotationOffset(a.f0); }
// The same integer serves two purposes: as a float it is the point size of the raw video, and as
// it stands it is the accuracy of DtedDb. DtedDb_setAccuracy has a command of its own too, so
// whichever of the two commands runs later makes the last call to that setter.
static void cmdRuntimeSetAccuracy(const CommandArgs& a) {
    RawVideo_setPointSize((float)a.i0);
    DtedDb_setAccuracy(a.i0);
}
// Both display modes get the flag whichever one is current; the handler does not look at the radar
// mode. The two HTrack handlers below work the same way.
static void cmdRuntimeShowIncrust(const CommandArgs& a) {
    PPIMode_showIncrust(a.i0);
    BMode_showIncrust(a.i0);
}
static void cmdRuntimeShowHTrack(const CommandArgs& a) {
    PPIMode_showHTrack(a.i0);
    BMode_showHTrack(a.i0);
}
static void cmdRuntimeSetHTrackDuration(const CommandArgs& a) {
    PPIMode_setHTrackDuration(a.i0);
    BMode_setHTrackDuration(a.i0);
}

static void cmdDBankShowXEchos(const CommandArgs& a) { DBank_showXEchos(a.i0); }
static void cmdDBankClearAll(const CommandArgs&) { DBank_clearAll(); }
static void cmdDBankSetResolution(const CommandArgs& a) { DBank_setResolution(a.f0); }
static void cmdDBankSetFlashMode(const CommandArgs&) { DBank_setFlashMode(); }
static void cmdDBankSetIncrementalMode(const CommandArgs&) { DBank_setIncrementalMode(); }
static void cmdDBankSetStrictMode(const CommandArgs&) { DBank_setStrictMode(); }
static void cmdDBankSetLooseMode(const CommandArgs&) { DBank_setLooseMode(); }

static void cmdRadarColorize(const CommandArgs& a) { Radar_colorize(a.i0); }
static void cmdRadarDisplayUnits(const CommandArgs& a) { Radar_displayUnits(a.i0); }
static void cmdRadarUpdateRange(const CommandArgs& a) { Radar_updateRange(a.f0); }
static void cmdRadarSetRanges(const CommandArgs& a) { Radar_setRanges(a.f0, a.f1); }
// i0 is the kind of the position and tells how f0 to f2 are to be read; CoastDb_load passes
// PositionLatLon in the same place.
static void cmdRadarSetCoordinates(const CommandArgs& a) { Radar_setCoordinates(a.f0, a.f1, a.f2, a.i0); }
static void cmdRadarSetXOffset(const CommandArgs& a) { Radar_setXOffset(a.f0); }
static void cmdRadarSetYOffset(const CommandArgs& a) { Radar_setYOffset(a.f0); }
static void cmdRadarSetScale(const CommandArgs& a) { Radar_setScale(a.f0, a.f1); }
static void cmdRadarSetEchoMag(const CommandArgs& a) { Radar_setEchoMag(a.f0); }
// The new scale is f0 times the current range, not times the current scale.
static void cmdRadarChangeScale(const CommandArgs& a) {
    // The range is read when the command runs, not when it was posted. With a range of 40 and f0
    // of 0.5 the call is Radar_setScale(40, 20).
    Radar_setScale(g_radarView.range, g_radarView.range * a.f0);
}
static void cmdRadarSetCoordType(const CommandArgs& a) { Radar_setCoordType(a.i0); }
static void cmdRadarSetLatLonConverter(const CommandArgs& a) { Radar_setLatLonConverter(a.i0); }
static void cmdRadarUpdateCoordinates(const CommandArgs& a) {
    Position p;
    // Cleared before it is set, as setLatLon does in the coast layer, so that no field depends on
    // what the local held before.
    Position_clear(&p);
    Position_set(&p, a.f0, a.f1, a.f2, a.i0);
    // p lives on this handler's stack, so the pointer is good only for the duration of the call.
    Radar_updateCoordinates(&p);
}

// One decay knob for every swept layer; each module takes its own share:
// the rings and radial lines fade slower than the echoes.
static void cmdRadarSetDecay(const CommandArgs& a) {
    // With f0 = 3 the PPI, the B-scope, the range gates and the raw video get 0.003, while the
    // rings, the radial lines and DtedDb get 0.002. The divisors are double literals, so the
    // division is done in double and rounded to float once, by the cast.
    PPIMode_setDecay((float)(a.f0 / 1000.0));
    CGrid_setDecay((float)(a.f0 / 1500.0));
    Radial_setDecay((float)(a.f0 / 1500.0));
    // The A/R mode takes a value on another scale: twice f0 and not divided, so 3 arrives as 6.
    ARMode_setDecay(2.0f * a.f0);
    BMode_setDecay((float)(a.f0 / 1000.0));
    DtedDb_setDecay((float)(a.f0 / 1500.0));
    RangeGateDb_setDecay((float)(a.f0 / 1000.0));
    RawVideo_setDecay((float)(a.f0 / 1000.0));
}
// Here f0 goes through undivided, unlike in Radar_setDecay: 0.003 sent here matches 3 sent there.
// The same holds for Radial_setDecay and CGrid_setDecay, whose share there is f0 / 1500.
static void cmdPPIModeSetDecay(const CommandArgs& a) { PPIMode_setDecay(a.f0); }
static void cmdPPIModeSetXOffset(const CommandArgs& a) { PPIMode_setXOffset(a.f0); }
static void cmdPPIModeSetYOffset(const CommandArgs& a) { PPIMode_setYOffset(a.f0); }

static void cmdWiperSetrSign(const CommandArgs& a) { Wiper_setrSign(a.i0); }
static void cmdWiperDisplay(const CommandArgs& a) { Wiper_display(a.i0); }
static void cmdWiperSetBeamOffset(const CommandArgs& a) {
    Wiper_setBeamOffset(a.f0);
    // Comes after the setter, because a refresh made before it could only work with the old beam
    // offset.
    RawVideo_updateHidden();
}
// The A/R mode takes the sector's end as the half-width of its azimuth band.
static void cmdWiperSetAperture(const CommandArgs& a) {
    // The wiper gets both ends of the sector and the A/R mode only the second: for f0 = 10 and f1
    // = 45 it is given 45. The B-scope rebuild and the raw video refresh stay last, so that they
    // run with the new aperture already in place.
    Wiper_setAperture(a.f0, a.f1);
    ARMode_setAperture(a.f1);
    BMode_rebuild();
    RawVideo_updateHidden();
}
static void cmdWiperSetMode(const CommandArgs& a) { Wiper_setMode(a.i0); }
static void cmdWiperSetIncrement(const CommandArgs& a) { Wiper_setIncrement(a.f0); }

static void cmdRadialSetMode(const CommandArgs& a) { Radial_setMode(a.i0); }
static void cmdRadialSetDecay(const CommandArgs& a) { Radial_setDecay(a.f0); }
static void cmdRadialSetNbLines(const CommandArgs& a) { Radial_setNbLines(a.i0); }
static void cmdCRingSet(const CommandArgs& a) { CRing_set(a.i0); }
static void cmdARingSet(const CommandArgs& a) { ARing_set(a.i0); }

// One switch for the range rings of the PPI and the grid of the B-scope.
static void cmdGridSetMode(const CommandArgs& a) {
    CGrid_setMode(a.i0);
    Grid_setMode(a.i0);
}
static void cmdCGridSetDecay(const CommandArgs& a) { CGrid_setDecay(a.f0); }
static void cmdCGridSetNbRings(const CommandArgs& a) { CGrid_setNbRings(a.i0); }

// The A/R mode's decay and aperture have no rows of their own; they are set through Radar_setDecay
// and Wiper_setAperture.
static void cmdARModeSetWinPos(const CommandArgs& a) { ARMode_setWinPos(a.f0); }
static void cmdARModeSetWinSize(const CommandArgs& a) { ARMode_setWinSize(a.f0); }
static void cmdARModeSetPower(const CommandArgs& a) { ARMode_setPower(a.f0); }

// The float is passed on as it is, because CoastDb_setAccuracy does the conversion: 7.9 becomes a
// step of 7, and 0 or a negative value becomes 1. It also projects the loaded points again.
static void cmdCoastDbSetAccuracy(const CommandArgs& a) { CoastDb_setAccuracy(a.f0); }
static void cmdCoastDbDisplay(const CommandArgs& a) { CoastDb_display(a.i0); }
// The result is not needed here, since a failed load writes its own log line and keeps the old
// coastline. A successful one also sets the radar's coordinates and ranges, so commands that are
// to override those must be posted after it.
static void cmdCoastDbLoad(const CommandArgs& a) { CoastDb_load(a.s0); }
// The display flag and the accuracy survive this, so a coastline loaded later is drawn with the
// same settings without sending them again.
static void cmdCoastDbFreeMem(const CommandArgs&) { CoastDb_freeMem(); }
static void cmdArcInfDbDisplay(const CommandArgs& a) { ArcInfDb_display(a.i0); }
static void cmdArcInfDbLoad(const CommandArgs& a) { ArcInfDb_load(a.s0); }
static void cmdArcInfDbFreeMem(const CommandArgs&) { ArcInfDb_freeMem(); }

static void cmdDtedDbDisplay(const CommandArgs& a) { DtedDb_display(a.i0); }
static void cmdDtedDbProcess(const CommandArgs& a) { DtedDb_process(a.i0); }
static void cmdDtedDbLoad(const CommandArgs& a) { DtedDb_load(a.s0); }
static void cmdDtedDbFreeMem(const CommandArgs&) { DtedDb_freeMem(); }
static void cmdDtedDbRebuildAll(const CommandArgs&) { DtedDb_rebuildAll(); }
static void cmdDtedDbSetMode(const CommandArgs& a) { DtedDb_setMode(a.i0); }
static void cmdDtedDbSetMinMax(const CommandArgs&) { DtedDb_setMinMax(); }
// This command carries its accuracy in f0, whereas Runtime_setAccuracy carries it in i0, hence the
// conversion before the same integer setter.
static void cmdDtedDbSetAccuracy(const CommandArgs& a) { DtedDb_setAccuracy(Num_toInt(a.f0)); }
static void cmdDtedDbSetLosAccuracy(const CommandArgs& a) { DtedDb_setLosAccuracy(a.f0); }

static void cmdNavChartDbDisplay(const CommandArgs& a) { NavChartDb_display(a.i0); }
static void cmdNavChartDbLoad(const CommandArgs& a) { NavChartDb_load(a.s0); }
static void cmdNavChartDbFreeMem(const CommandArgs&) { NavChartDb_freeMem(); }

// Needs a shape that fills both s0 and i0. If the command's shape in the list lacked one of them,
// the handler would see an empty string or 0 instead of what was sent.
static void cmdRangeGateDbLoad(const CommandArgs& a) { RangeGateDb_load(a.s0, a.i0); }
static void cmdRangeGateDbMeanDb(const CommandArgs& a) { RangeGateDb_mean_dB(a.f0); }
static void cmdRangeGateDbRangeDb(const CommandArgs& a) { RangeGateDb_range_dB(a.f0); }
static void cmdRangeGateDbDisplay(const CommandArgs& a) { RangeGateDb_display(a.i0); }
static void cmdRangeGateDbFreeMem(const CommandArgs&) { RangeGateDb_freeMem(); }
static void cmdRangeGateDbSaveLib(const CommandArgs&) { RangeGateDb_saveLib(); }
static void cmdRangeGateDbLoadLib(const CommandArgs& a) { RangeGateDb_loadLib(a.s0); }
static void cmdRangeGateDbSaveDot(const CommandArgs& a) { RangeGateDb_saveDot(a.f0, a.f1, a.i0, a.i1); }
static void cmdRangeGateDbSaveSdw(const CommandArgs& a) { RangeGateDb_saveSdw(a.f0, a.f1, a.i0, a.i1); }

// ---- The table, in the compare order of commands.def

static const DispatchRow kDispatchRows[] = {
    {"endSettings",               cmdEndSettings},
    {"Runtime_reset",             cmdRuntimeReset},
    {"Runtime_setBaseColor",      cmdRuntimeSetBaseColor},
    {"Runtime_setEchoDrawMode",   cmdRuntimeSetEchoDrawMode},
    {"Runtime_setRadarMode",      cmdRuntimeSetRadarMode},
    {"Runtime_setRealTime",       cmdRuntimeSetRealTime},
    {"Runtime_setAsynchronous",   cmdRuntimeSetAsynchronous},
    {"Runtime_setFrequency",      cmdRuntimeSetFrequency},
    {"Runtime_setNoise",          cmdRuntimeSetNoise},
    {"Runtime_clearNoise",        cmdRuntimeClearNoise},
    {"Runtime_setDecay",          cmdRuntimeSetDecay},
    {"Runtime_setRotationSpeed",  cmdRuntimeSetRotationSpeed},
    {"Runtime_smoothLines",       cmdRuntimeSmoothLines},
    {"Runtime_setContrast",       cmdRuntimeSetContrast},
    {"Runtime_setGridContrast",   cmdRuntimeSetGridContrast},
    {"Runtime_showInfos",         cmdRuntimeShowInfos},
    {"Runtime_showIncrust",       cmdRuntimeShowIncrust},
    {"Runtime_showHTrack",        cmdRuntimeShowHTrack},
    {"Runtime_setAccuracy",       cmdRuntimeSetAccuracy},
    {"Runtime_setHTrackDuration", cmdRuntimeSetHTrackDuration},
    {"Runtime_setRotationOffset", cmdRuntimeSetRotationOffset},
    {"DBank_showXEchos",          cmdDBankShowXEchos},
    {"DBank_clearAll",            cmdDBankClearAll},
    {"DBank_setResolution",       cmdDBankSetResolution},
    {"DBank_setFlashMode",        cmdDBankSetFlashMode},
    {"DBank_setIncrementalMode",  cmdDBankSetIncrementalMode},
    {"DBank_setStrictMode",       cmdDBankSetStrictMode},
    {"DBank_setLooseMode",        cmdDBankSetLooseMode},
    {"Radar_colorize",            cmdRadarColorize},
    {"Radar_displayUnits",        cmdRadarDisplayUnits},
    {"Radar_updateRange",         cmdRadarUpdateRange},
    {"Radar_setRanges",           cmdRadarSetRanges},
    {"Radar_setCoordinates",      cmdRadarSetCoordinates},
    {"Radar_setXOffset",          cmdRadarSetXOffset},
    {"Radar_setYOffset",          cmdRadarSetYOffset},
    {"Radar_setScale",            cmdRadarSetScale},
    {"Radar_setEchoMag",          cmdRadarSetEchoMag},
    {"Radar_changeScale",         cmdRadarChangeScale},
    {"Radar_setCoordType",        cmdRadarSetCoordType},
    {"Radar_setLatLonConverter",  cmdRadarSetLatLonConverter},
    {"Radar_updateCoordinates",   cmdRadarUpdateCoordinates},
    {"Radar_setDecay",            cmdRadarSetDecay},
    {"PPIMode_setDecay",          cmdPPIModeSetDecay},
    {"PPIMode_setXOffset",        cmdPPIModeSetXOffset},
    {"PPIMode_setYOffset",        cmdPPIModeSetYOffset},
    {"Wiper_setrSign",            cmdWiperSetrSign},
    {"Wiper_display",             cmdWiperDisplay},
    {"Wiper_setBeamOffset",       cmdWiperSetBeamOffset},
    {"Wiper_setAperture",         cmdWiperSetAperture},
    {"Wiper_setMode",             cmdWiperSetMode},
    {"Wiper_setIncrement",        cmdWiperSetIncrement},
    {"Radial_setMode",            cmdRadialSetMode},
    {"Radial_setDecay",           cmdRadialSetDecay},
    {"Radial_setNbLines",         cmdRadialSetNbLines},
    {"CRing_set",                 cmdCRingSet},
    {"ARing_set",                 cmdARingSet},
    {"Grid_setMode",              cmdGridSetMode},
    {"CGrid_setDecay",            cmdCGridSetDecay},
    {"CGrid_setNbRings",          cmdCGridSetNbRings},
    {"ARMode_setWinPos",          cmdARModeSetWinPos},
    {"ARMode_setWinSize",         cmdARModeSetWinSize},
    {"ARMode_setPower",           cmdARModeSetPower},
    {"CoastDb_setAccuracy",       cmdCoastDbSetAccuracy},
    {"CoastDb_display",           cmdCoastDbDisplay},
    {"CoastDb_load",              cmdCoastDbLoad},
    {"CoastDb_freeMem",           cmdCoastDbFreeMem},
    {"ArcInfDb_display",          cmdArcInfDbDisplay},
    {"ArcInfDb_load",             cmdArcInfDbLoad},
    {"ArcInfDb_freeMem",          cmdArcInfDbFreeMem},
    {"DtedDb_display",            cmdDtedDbDisplay},
    {"DtedDb_process",            cmdDtedDbProcess},
    {"DtedDb_load",               cmdDtedDbLoad},
    {"DtedDb_freeMem",            cmdDtedDbFreeMem},
    {"DtedDb_rebuildAll",         cmdDtedDbRebuildAll},
    {"DtedDb_setMode",            cmdDtedDbSetMode},
    {"DtedDb_setMinMax",          cmdDtedDbSetMinMax},
    {"DtedDb_setAccuracy",        cmdDtedDbSetAccuracy},
    {"DtedDb_setLosAccuracy",     cmdDtedDbSetLosAccuracy},
    {"NavChartDb_display",        cmdNavChartDbDisplay},
    {"NavChartDb_load",           cmdNavChartDbLoad},
    {"NavChartDb_freeMem",        cmdNavChartDbFreeMem},
    {"RangeGateDb_load",          cmdRangeGateDbLoad},
    {"RangeGateDb_mean_dB",       cmdRangeGateDbMeanDb},
    {"RangeGateDb_range_dB",      cmdRangeGateDbRangeDb},
    {"RangeGateDb_display",       cmdRangeGateDbDisplay},
    {"RangeGateDb_freeMem",       cmdRangeGateDbFreeMem},
    {"RangeGateDb_saveLib",       cmdRangeGateDbSaveLib},
    {"RangeGateDb_loadLib",       cmdRangeGateDbLoadLib},
    {"RangeGateDb_saveDot",       cmdRangeGateDbSaveDot},
    {"RangeGateDb_saveSdw",       cmdRangeGateDbSaveSdw},
};

// Taken from the array itself, so adding or removing a row needs no other edit. The cast to int
// keeps the comparison with the signed loop index in findRow free of mixed signs.
static const int kDispatchRowCount = (int)(sizeof kDispatchRows / sizeof kDispatchRows[0]);

// count may be null when the caller wants only the rows. The table is static and constant, so the
// pointer stays good for the whole run and must not be freed.
const DispatchRow* Commands_rows(int* count) {
    if (count) *count = kDispatchRowCount;
    return kDispatchRows;
}

// ---- Dispatch

// Copies the fields of the command's shape; every other field stays zero,
// so a handler can only see what its sender was made to post.
static bool argsForShape(const RControlSlot& slot, CommandShape shape, CommandArgs* a) {
    *a = CommandArgs{0, 0, 0.0f, 0.0f, 0.0f, ""};
    // The shape comes from the command list, not from the row. A new shape needs its own case
    // here: without one its handler would get only zeros and an empty string, and the finite check
    // below would still pass.
    switch (shape) {
    case CommandShape::NONE: break;
    case CommandShape::I0: a->i0 = slot.i0; break;
    case CommandShape::F0: a->f0 = slot.f0; break;
    case CommandShape::F0F1: a->f0 = slot.f0; a->f1 = slot.f1; break;
    case CommandShape::F0F1F2: a->f0 = slot.f0; a->f1 = slot.f1; a->f2 = slot.f2; break;
    case CommandShape::F0F1F2I0:
        a->f0 = slot.f0; a->f1 = slot.f1; a->f2 = slot.f2; a->i0 = slot.i0; break;
    // s0 is a pointer into the slot, not a copy of the text, so the arguments are good only until
    // the slot is consumed or overwritten.
    case CommandShape::S0: a->s0 = slot.s0; break;
    case CommandShape::S0I0: a->s0 = slot.s0; a->i0 = slot.i0; break;
    case CommandShape::F0F1I0I1:
        a->f0 = slot.f0; a->f1 = slot.f1; a->i0 = slot.i0; a->i1 = slot.i1; break;
    }
    // All three floats can be tested whatever the shape, because those outside it are still zero.
    // A NaN in the f0 of a slot whose shape is I0 was never copied and does not stop the command.
    return std::isfinite(a->f0) && std::isfinite(a->f1) && std::isfinite(a->f2);
}

// Names must match exactly, including case. The search is linear and the first match wins, so a
// second row with the same name would never run.
static const DispatchRow* findRow(const char* name) {
    for (int i = 0; i < kDispatchRowCount; i++)
        if (strcmp(kDispatchRows[i].name, name) == 0) return &kDispatchRows[i];
    return nullptr;
}

static void runSlot(const RControlSlot* slot) {
    const DispatchRow* row = findRow(slot->name);
    // Two lookups are needed: the row knows which handler to run, the list entry knows which
    // fields the command carries. A name found in only one of them is treated like an unknown one.
    const CommandListEntry* entry = CommandList_find(slot->name);
    if (!row || !entry) {
        Log_printf("RControl_process(%s) not recognized!\n", slot->name);
        return;
    }
    // Needs no initial value, since argsForShape resets every field before it copies any.
    CommandArgs args;
    // Checked before the handler is called, so a refused command has had no effect at all, not
    // even on the first of several modules it would have reached.
    if (!argsForShape(*slot, entry->shape, &args)) {
        Log_printf("RControl_process(%s) ignored: argument not finite\n", slot->name);
        return;
    }
    row->run(args);
}

// ---- The ring and UDP commands

// Commands that came by UDP, waiting for the ring. While a client holds the
// ring's poster lock the engine must not wait for it, so they are kept here
// and posted in a later frame, oldest first; a full queue drops the new one.
constexpr int kDatagramQueueSlots = 8;

struct DatagramQueue {
    RControlSlot slots[kDatagramQueueSlots];   // slots[0..count-1], oldest first
    int count;                                 // commands waiting
    int dropReported;                          // 1 once a drop has been logged
};

// Static storage starts out zeroed, so the queue is empty and no drop is marked as reported
// without any init call.
static DatagramQueue s_datagrams;

// Every slot pending when the loop looks, including those posted while it
// runs, in ring order.
static void drainRing() {
    // The count is asked for again on each pass, which is how commands posted by a running handler
    // or by another program get picked up in the same drain.
    while (RControl_checkPending() > 0) {
        const RControlSlot* slot = RControl_peekSlot();
        // Without a slot there is nothing to consume, so the pending count might never fall;
        // leaving here keeps the loop from spinning.
        if (!slot) return;
        runSlot(slot);
        // Consumed only after runSlot has returned, because the handler reads its text arguments
        // straight from the slot. It is consumed whatever runSlot made of it, so an unknown or
        // refused command cannot block those behind it.
        RControl_consumeSlot();
    }
}

// Posts the waiting commands into the drained ring until the poster lock is
// found held; a command the ring refuses (a broken ring) is lost, as a post
// always was.
static int postQueued() {
    // Counts the commands handed over from the front. A negative result from RControl_postImage
    // stops the loop and leaves that command and all later ones queued, so their order is kept.
    int done = 0;
    while (done < s_datagrams.count && RControl_postImage(s_datagrams.slots[done]) >= 0) done++;
    // Nothing was posted, so the queue is as full as before and dropReported must stay as it is,
    // or each failed try would allow another log line.
    if (done == 0) return 0;
    // Closes the gap at the front. With 5 waiting and 2 posted, slots 2 to 4 move to 0 to 2; slot
    // 2 is both source and target, which is why this is memmove and not memcpy. When all were
    // posted it moves zero bytes.
    memmove(s_datagrams.slots, s_datagrams.slots + done,
            (size_t)(s_datagrams.count - done) * sizeof(RControlSlot));
    s_datagrams.count -= done;
    // There is room again, so the next time the queue fills up counts as a new jam and is logged
    // once more.
    s_datagrams.dropReported = 0;
    return done;
}

// The ring first, then the UDP commands, which thus run in the same frame
// behind whatever the ring held, and never find it full of a backlog.
void RControl_process() {
    drainRing();
    // The second drain runs only if something was posted; without it those commands would sit in
    // the ring until the next call. An empty queue skips the posting altogether.
    if (s_datagrams.count > 0 && postQueued() > 0) drainRing();
}

// Between 0 and kDatagramQueueSlots. A count above 0 after RControl_process has returned means
// that posting stopped before the queue was empty.
int RControl_queuedDatagrams() { return s_datagrams.count; }

// slotImage must point to at least sizeof(RControlSlot) readable bytes laid out like that struct;
// the size is not passed and cannot be checked here. The bytes are copied, so the caller keeps its
// buffer. The queue has no lock of its own, so this must run on the same thread as
// RControl_process.
void RControl_postDatagram(const void* slotImage) {
    RControl_usePrivateRing();
    // Tested before the write below, since a count of 8 would index past the last slot. The
    // command given up is the new one; those already waiting keep their places.
    if (s_datagrams.count >= kDatagramQueueSlots) {
        if (!s_datagrams.dropReported)
            Log_printf("RControl_postDatagram: the command ring stays locked by another program; "
                       "UDP commands are dropped while %d wait\n", kDatagramQueueSlots);
        // Keeps a steady stream of datagrams from filling the log: one line per jam, until
        // postQueued clears the mark.
        s_datagrams.dropReported = 1;
        return;
    }
    // The old count is the index of the free slot and the increment claims it: with 3 waiting,
    // slots[3] is filled and the count becomes 4.
    RControlSlot& image = s_datagrams.slots[s_datagrams.count++];
    memcpy(&image, slotImage, sizeof image);
    // The bytes come from outside and may hold no terminator, while strcmp, the log's %s and the
    // handlers read up to one. A text that fills its whole field loses its last character; shorter
    // ones are unchanged.
    image.name[sizeof image.name - 1] = '\0';
    image.s0[sizeof image.s0 - 1] = '\0';
    image.s1[sizeof image.s1 - 1] = '\0';
    image.s2[sizeof image.s2 - 1] = '\0';
    // Tries at once instead of waiting for the next frame. What the ring already holds runs first,
    // then the queued commands up to this one; if posting is not possible, the command simply
    // stays queued for a later call.
    RControl_process();
}
