#pragma once

// The shared routines of the pipeline: adding paths, display texts, text encodings.
#include "engine/FileErrors.h"
#include "pipeline/DisplayText.h"
#include "pipeline/FolderExpansion.h"
#include "pipeline/TextEncoding.h"
