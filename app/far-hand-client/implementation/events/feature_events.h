#pragma once

// Events of screen streaming, remote control, clipboard and file transfer,
// one header per feature. The peer messages that double as events are
// declared with the peer message records.

#include "app/far-hand-client/implementation/events/clipboard_events.h"
#include "app/far-hand-client/implementation/events/file_events.h"
#include "app/far-hand-client/implementation/events/stream_events.h"
