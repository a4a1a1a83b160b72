// The 3x3 transform matrix.
#include "framework/util/Matrix3.h"

#include <cmath>

namespace Quib {

namespace {

// The nine elements in row order, so that loops can index the named fields.
constexpr float Matrix3::*kElements[3][3] = {
    {&Matrix3::m00, &Matrix3::m01, &Matrix3::m02},
    {&Matrix3::m10, &Matrix3::m11, &Matrix3::m12},
    {&Matrix3::m20, &Matrix3::m21, &Matrix3::m22},
};

} // namespace

// There is no range check here: both indices must be 0 to 2, or the lookup reads past the element
// table.
float Matrix3::Get(int theRow, int theColumn) const
{
    return this->*kElements[theRow][theColumn];
}

void Matrix3::Set(int theRow, int theColumn, float theValue)
{
    *ElementAt(theRow, theColumn) = theValue;
}

float* Matrix3::ElementAt(int theRow, int theColumn)
{
    return &(this->*kElements[theRow][theColumn]);
}

Matrix3 Matrix3::Multiply(const Matrix3& theOther) const
{
    // Built apart from both operands, so that a product with itself is sound.
    Matrix3 aResult;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            // Products are summed in double and rounded to float once per element, which keeps
            // chained transforms closer to the exact result.
            double aSum = 0.0;
            for (int k = 0; k < 3; ++k)
                aSum += static_cast<double>(Get(i, k)) * theOther.Get(k, j);
            aResult.Set(i, j, static_cast<float>(aSum));
        }
    }
    return aResult;
}

Vector3 Matrix3::Transform(const Vector3& theVector) const
{
    // The third component multiplies the last column: a vector with z = 1 is moved by the
    // translation, one with z = 0 is only turned and scaled.
    const double aIn[3] = {theVector.x, theVector.y, theVector.z};
    float anOut[3];
    for (int i = 0; i < 3; ++i)
        anOut[i] = static_cast<float>(Get(i, 0) * aIn[0] + Get(i, 1) * aIn[1] + Get(i, 2) * aIn[2]);
    return Vector3(anOut[0], anOut[1], anOut[2]);
}

void Matrix3::Translate(float theX, float theY)
{
    Matrix3 aTranslation;
    aTranslation.m02 = theX;
    aTranslation.m12 = theY;
    *this = aTranslation.Multiply(*this);
}

// A quarter turn takes (1, 0) to (0, 1), which is downwards on screen. A translation already in
// the matrix is turned along with it.
void Matrix3::Rotate(float theAngle)
{
    const float aCos = std::cos(theAngle);
    const float aSin = std::sin(theAngle);
    Matrix3 aRotation;
    aRotation.m00 = aCos;
    aRotation.m01 = -aSin;
    aRotation.m10 = aSin;
    aRotation.m11 = aCos;
    *this = aRotation.Multiply(*this);
}

// An earlier translation is scaled as well: Translate(10, 0) and then Scale(2, 1) leave m02 at 20,
// while the opposite order leaves it at 10.
void Matrix3::Scale(float theX, float theY)
{
    Matrix3 aScale;
    aScale.m00 = theX;
    aScale.m11 = theY;
    *this = aScale.Multiply(*this);
}

} // namespace Quib
