#pragma once

// The hashing engine in one include: hash types, adapters, ED2K, the algorithm set,
// result records and the hash log.
#include "engine/Adapters.h"
#include "engine/ED2K.h"
#include "engine/Errors.h"
#include "engine/FileProperties.h"
#include "engine/HashResults.h"
#include "engine/HashTypes.h"
#include "engine/SumoraList.h"
