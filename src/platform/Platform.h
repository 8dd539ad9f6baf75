/*
 * Bundles the interfaces to the phone into one struct of references, so code can take a single
 * argument and reach the clock, registry, telephony and the rest through it. It owns nothing: the
 * objects behind the references must outlive the struct and its copies, and a copy reaches the
 * same objects.
 */
#pragma once
#include "platform/Audio.h"
#include "platform/Bluetooth.h"
#include "platform/Calendar.h"
#include "platform/Clock.h"
#include "platform/DataProtection.h"
#include "platform/Display.h"
#include "platform/Events.h"
#include "platform/FileSystem.h"
#include "platform/Keyboard.h"
#include "platform/Locks.h"
#include "platform/Log.h"
#include "platform/MessageLoop.h"
#include "platform/PhoneApp.h"
#include "platform/Power.h"
#include "platform/Processes.h"
#include "platform/Radio.h"
#include "platform/Registry.h"
#include "platform/RunAtTime.h"
#include "platform/Telephony.h"
#include "platform/Ui.h"
#include "platform/Windows.h"

namespace cwx::platform {

// Every port of the phone that the system calls, borrowed from the program's wiring.
struct Platform {
    // Reference members have no default, so the initialiser must name them all, in this order.
    Clock& clock;
    FileSystem& files;
    Registry& registry;
    Processes& processes;
    DataProtection& protection;
    Telephony& telephony;
    RadioInterface& radio;
    SimManager& sim;
    Bluetooth& bluetooth;
    Audio& audio;
    Display& display;
    Power& power;
    Keyboard& keyboard;
    PhoneApp& phoneApp;
    Events& events;
    WindowStation& windows;
    MessageLoop& loop;
    Calendar& calendar;
    RunAtTime& runAtTime;
    Ui& ui;
    Locks& locks;
    Log& log;
};

}  // namespace cwx::platform
