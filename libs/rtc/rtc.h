// The data-channel library: include this for the whole interface.
#pragma once

#include "libs/rtc/candidate.h"
#include "libs/rtc/common.h"
#include "libs/rtc/configuration.h"
#include "libs/rtc/data_channel.h"
#include "libs/rtc/description.h"
#include "libs/rtc/log.h"
#include "libs/rtc/peer_connection.h"
#include "libs/rtc/video_track.h"
