#pragma once

// The hashing engine in one include: hash types, adapters, ED2K, the algorithm set,
// result records and the hash log.
#include "Adapters.h"
#include "ED2K.h"
#include "Errors.h"
#include "FileProperties.h"
#include "HashResults.h"
#include "HashTypes.h"
#include "SumoraList.h"
