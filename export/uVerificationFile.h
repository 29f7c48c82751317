#pragma once

// The verification files: their formats and the writer.
#include "VerificationFormat.h"
#include "VerificationWriter.h"
