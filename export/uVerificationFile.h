#pragma once

// The verification files: their formats and the writer.
#include "export/VerificationFormat.h"
#include "export/VerificationWriter.h"
