#pragma once

// The shared routines of the pipeline: adding paths, display texts, text encodings.
#include "DisplayText.h"
#include "FileErrors.h"
#include "FolderExpansion.h"
#include "TextEncoding.h"
