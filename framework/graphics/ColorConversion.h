// Conversion of one colour between red-green-blue and hue-saturation-value, in doubles.
#pragma once

// theR, theG, theB are channel values 0..255. *theH becomes degrees in [0, 360), or -1 when the
// hue is undefined (a grey or black); *theS and *theV are 0..1.
void ZoRgbToHsv(double theR, double theG, double theB, double* theH, double* theS, double* theV);

// theH in degrees (or -1 for "no hue"), theS and theV 0..1. The results are 0..255 for inputs in
// range; they are neither rounded nor clamped, so callers truncate or clamp as they need.
// A saturation of 0 gives grey only with the hue -1; any other hue then gives black.
void ZoHsvToRgb(double theH, double theS, double theV, double* theR, double* theG, double* theB);
