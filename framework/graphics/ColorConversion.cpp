// RGB <-> HSV conversion used to boost the colours of level pictures.
#include "framework/graphics/ColorConversion.h"

#include <algorithm>
#include <cmath>

void ZoRgbToHsv(double theR, double theG, double theB, double* theH, double* theS, double* theV)
{
    const double kScale = 0.00392156862745098; // 1/255
    double r = theR * kScale;
    double g = theG * kScale;
    double b = theB * kScale;
    double aMax = std::max(r, std::max(g, b));
    double aMin = std::min(r, std::min(g, b));
    double aDelta = aMax - aMin;
    *theV = aMax;
    if (aMax == 0.0) {
        *theS = 0.0;
        *theH = -1.0;
        return;
    }
    *theS = aDelta / aMax;
    if (*theS == 0.0) {
        *theH = -1.0;
        return;
    }
    double h;
    if (r == aMax)
        h = (g - b) / aDelta;
    else if (g == aMax)
        h = (b - r) / aDelta + 2.0;
    else
        h = (r - g) / aDelta + 4.0;
    h *= 60.0;
    if (h < 0.0)
        h += 360.0;
    *theH = h;
}

void ZoHsvToRgb(double theH, double theS, double theV, double* theR, double* theG, double* theB)
{
    double r, g, b;
    if (theS == 0.0) {
        // Only the "no hue" marker makes a grey; a grey with a stray hue comes out black.
        double aGrey = theH == -1.0 ? theV * 255.0 : 0.0;
        *theR = *theG = *theB = aGrey;
        return;
    }
    double h = theH == 360.0 ? 0.0 : theH;
    double aSector = h * 0.016666666666666666; // 1/60
    double aFloor = std::floor(aSector);
    // A hue far out of range must not overflow the conversion; any such sector takes the default.
    int i = (aFloor >= -1.0 && aFloor <= 6.0) ? static_cast<int>(aFloor) : -1;
    double f = aSector - aFloor;
    double p = theV * (1.0 - theS);
    double q = theV * (1.0 - theS * f);
    double t = theV * (1.0 - (1.0 - f) * theS);
    switch (i) {
    case 0:
        r = theV;
        g = t;
        b = p;
        break;
    case 1:
        r = q;
        g = theV;
        b = p;
        break;
    case 2:
        r = p;
        g = theV;
        b = t;
        break;
    case 3:
        r = p;
        g = q;
        b = theV;
        break;
    case 4:
        r = t;
        g = p;
        b = theV;
        break;
    case 5:
        r = theV;
        g = p;
        b = q;
        break;
    default:
        r = q;
        g = q;
        b = p;
        break;
    }
    *theR = r * 255.0;
    *theG = g * 255.0;
    *theB = b * 255.0;
}
