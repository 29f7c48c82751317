#pragma once

// The file queue and the background worker.
#include "Queues.h"
#include "SumoraThread.h"
