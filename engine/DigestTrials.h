#pragma once

#include "engine/DigestCores.h"

// The cores of the libraries the engine does not use, beside the engine's own, so that
// bench_engine can time them side by side and the tests can check them against the same
// vectors. Not linked into the programs.

// As CreateDigestCore, for every library; nullptr where lib has no type t, or where OpenSSL's
// providers lack it at run time (MD4 sits in the legacy provider, which is seldom loaded).
// libb2 is here: its BLAKE2 ran at half OpenSSL's speed.
std::unique_ptr<TDigestCore> CreateTrialDigestCore(THashType t, TDigestLibrary lib);
