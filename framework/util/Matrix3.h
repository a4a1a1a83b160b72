// A 3x3 float matrix and the point it transforms: the affine transforms of the blits.
//
// Points are column vectors (x, y, 1); the translation lies in m02 and m12. Translate, Rotate and
// Scale multiply from the LEFT, so they act on a point in the order they were called. Screen y
// points down, so a positive Rotate angle turns clockwise on screen (the renderer negates the
// angle of a rotated blit to turn it counter-clockwise).
#pragma once

namespace Quib {

struct Vector3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    Vector3() = default;
    Vector3(float theX, float theY, float theZ) : x(theX), y(theY), z(theZ) { }
};

class Matrix3 {
public:
    // Row by row, the first index the row.
    float m00 = 1.0f, m01 = 0.0f, m02 = 0.0f;
    float m10 = 0.0f, m11 = 1.0f, m12 = 0.0f;
    float m20 = 0.0f, m21 = 0.0f, m22 = 1.0f;

    Matrix3() = default; // the identity
    Matrix3(const Matrix3&) = default;
    Matrix3& operator=(const Matrix3&) = default;

    // Element (theRow, theColumn), both 0 to 2.
    float Get(int theRow, int theColumn) const;
    void Set(int theRow, int theColumn, float theValue);

    Matrix3 Multiply(const Matrix3& theOther) const;   // this x theOther
    Vector3 Transform(const Vector3& theVector) const; // this x theVector

    void Translate(float theX, float theY); // this = T x this
    void Rotate(float theAngle);            // this = R x this; radians, clockwise on screen
    void Scale(float theX, float theY);     // this = S x this

private:
    float* ElementAt(int theRow, int theColumn);
};

} // namespace Quib
