#pragma once

// The file queue and the background worker.
#include "pipeline/Queues.h"
#include "pipeline/SumoraThread.h"
