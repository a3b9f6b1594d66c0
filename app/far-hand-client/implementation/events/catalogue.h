#pragma once

// Every event type of the client, by group.

#include "app/far-hand-client/implementation/events/app_events.h"
#include "app/far-hand-client/implementation/events/feature_events.h"
#include "app/far-hand-client/implementation/events/network_events.h"
