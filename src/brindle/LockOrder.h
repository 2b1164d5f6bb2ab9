// The module's whole lock order, in one place, beside the lock classes. A thread that holds a
// lock of this list takes only locks further down it; every other file points here.
//
//   1. Advise lock (ChangeNotifier)      host threads only, never on the worker thread; held
//                                         while Advise waits for the worker to leave
//   2. tracking lock (DeviceTracking)    serialises Start and Stop; the device tree takes its own
//                                         locks inside it and announces the present devices on
//                                         the registering thread
//   3. inventory lock (DeviceInventory)  the observers' handlers, Stop emptying the inventory, and
//                                         a property translation from look-up to its last write
//   4. queue lock (ChangeQueue)          the notifier's state and queue; the observers take it
//                                         under the inventory lock, the worker alone
//   5. a bag's lock (the property bag)   a translation writes the bag under the inventory lock;
//                                         the host may hold it across calls
//
// No lock is held while host code runs (a sink call, a collector's AddItem, a sink's Release),
// with one exception: the worker takes its reference to the sink it calls under the queue lock.
// Reference counts change atomically and take no lock.
//
// Host code may let go of the object that called it, even of its last reference (a sink that
// owns the expert, a collector that releases it in AddItem). So every operation that runs host
// code holds a reference to its own object for its whole length: Advise (the sink it replaces is
// released inside it) and ReportAllItems (AddItem); the worker holds one for each sink call. The final release runs host code with the count pinned
// (CZUComObject.h), so a reference taken and dropped there starts no second one. No exception
// may come back from host code: a call out to it is noexcept, so one that throws ends the process.
#pragma once
