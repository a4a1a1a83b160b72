// Tests of the 3x3 transform matrix: order of the building operations and the blit placements.
#include "framework/util/Matrix3.h"

#include <gtest/gtest.h>

#include <functional>
#include <numbers>
#include <vector>

using Quib::Matrix3;
using Quib::Vector3;

namespace {

// Checks Matrix3 by building transforms step by step and applying them to points, and by comparing
// matrix products with known results. Each table row builds its matrix by handing its steps to
// Build, which applies them to a default-constructed matrix, the identity. The loop then
// transforms the input of the row and compares the three components. Each step takes effect after
// the ones before it, so the order of the calls within a row is part of what is tested.
constexpr float kHalfPi = std::numbers::pi_v<float> / 2;

// The third component of mIn decides whether translation applies: 1 makes it a point, 0 a
// direction.
struct Case {
    const char* mWhat;
    std::function<Matrix3()> mBuild;
    Vector3 mIn;
    Vector3 mOut;
};

Matrix3 Build(const std::function<void(Matrix3&)>& theSteps)
{
    Matrix3 aMatrix;
    theSteps(aMatrix);
    return aMatrix;
}

} // namespace

TEST(Matrix3Test, TransformsPoints)
{
    const std::vector<Case> aCases = {
        {"identity", [] { return Matrix3(); }, {5, 7, 1}, {5, 7, 1}},
        {"translate", [] { return Build([](Matrix3& m) { m.Translate(3, 4); }); }, {1, 2, 1}, {4, 6, 1}},
        {"scale then translate",
         [] {
             // The scale acts first: 1 * 2 = 2, then 2 + 10 = 12.
             return Build([](Matrix3& m) {
                 m.Scale(2, 2);
                 m.Translate(10, 0);
             });
         },
         {1, 0, 1},
         {12, 0, 1}},
        {"translate then scale",
         [] {
             // The same two steps the other way round: (1 + 10) * 2 = 22, so the offset is scaled
             // too.
             return Build([](Matrix3& m) {
                 m.Translate(10, 0);
                 m.Scale(2, 2);
             });
         },
         {1, 0, 1},
         {22, 0, 1}},
        {"rotate a quarter turn: x axis toward y (down on screen)",
         [] { return Build([](Matrix3& m) { m.Rotate(kHalfPi); }); },
         {1, 0, 1},
         {0, 1, 1}},
        {"a vector (z = 0) is not translated",
         [] { return Build([](Matrix3& m) { m.Translate(3, 4); }); },
         {1, 2, 0},
         {1, 2, 0}},
        // The blit placements the renderer builds (source width 40, height 20).
        {"mirrored blit, left edge",
         [] {
             // 0 - 40 = -40, mirrored to 40, then 40 + 100 = 140. Shifting by the width first
             // keeps the mirrored image to the right of its target x.
             return Build([](Matrix3& m) {
                 m.Translate(-40, 0);
                 m.Scale(-1, 1);
                 m.Translate(100, 50);
             });
         },
         {0, 0, 1},
         {140, 50, 1}},
        {"mirrored blit, right edge",
         [] {
             // 40 - 40 = 0 stays 0 when mirrored and lands on 100, so the image covers 100 to 140
             // with its edges swapped.
             return Build([](Matrix3& m) {
                 m.Translate(-40, 0);
                 m.Scale(-1, 1);
                 m.Translate(100, 50);
             });
         },
         {40, 0, 1},
         {100, 50, 1}},
        {"rotated blit",
         [] {
             // A negative angle turns the x axis toward negative y: (40, 0) becomes (0, -40), and
             // the last step moves it to (100, 60).
             return Build([](Matrix3& m) {
                 m.Translate(0, 0);
                 m.Rotate(-kHalfPi);
                 m.Translate(100, 100);
             });
         },
         {40, 0, 1},
         {100, 60, 1}},
        {"stretched blit",
         [] {
             return Build([](Matrix3& m) {
                 // The float literals matter: 10 / 20 in integers would be 0. The corner goes to
                 // 40 * 2 + 5 = 85 and 20 * 0.5 + 6 = 16.
                 m.Scale(80.0f / 40, 10.0f / 20);
                 m.Translate(5, 6);
             });
         },
         {40, 20, 1},
         {85, 16, 1}},
    };
    for (const Case& aCase : aCases) {
        const Vector3 anOut = aCase.mBuild().Transform(aCase.mIn);
        // A tolerance is needed because the cosine of a quarter turn is not exactly zero in
        // floating point.
        EXPECT_NEAR(anOut.x, aCase.mOut.x, 1e-4) << aCase.mWhat;
        EXPECT_NEAR(anOut.y, aCase.mOut.y, 1e-4) << aCase.mWhat;
        EXPECT_NEAR(anOut.z, aCase.mOut.z, 1e-6) << aCase.mWhat;
    }
}

TEST(Matrix3Test, ProductIsThisTimesOther)
{
    Matrix3 a, b;
    float aValue = 1;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            a.Set(i, j, aValue);
            b.Set(i, j, 10 - aValue);
            aValue += 1;
        }
    // a = [1 2 3; 4 5 6; 7 8 9], b = [9 8 7; 6 5 4; 3 2 1]
    const Matrix3 p = a.Multiply(b);
    // First entry: 1 * 9 + 2 * 6 + 3 * 3 = 30. With the factors swapped it would be 9 * 1 + 8 * 4
    // + 7 * 7 = 90. Small whole numbers are exact in float, so no tolerance is needed.
    const float anExpected[3][3] = {{30, 24, 18}, {84, 69, 54}, {138, 114, 90}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_EQ(p.Get(i, j), anExpected[i][j]) << i << "," << j;

    // A product with itself reads both operands before writing.
    const Matrix3 aSquare = a.Multiply(a);
    const float aSquared[3][3] = {{30, 36, 42}, {66, 81, 96}, {102, 126, 150}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_EQ(aSquare.Get(i, j), aSquared[i][j]) << i << "," << j;

    // The named fields are the rows in order.
    EXPECT_EQ(a.m01, 2);
    EXPECT_EQ(a.m12, 6);
    EXPECT_EQ(a.m20, 7);
}

TEST(Matrix3Test, AffineMatricesKeepTheirBottomRow)
{
    Matrix3 aMatrix;
    aMatrix.Scale(3, -2);
    aMatrix.Rotate(0.7f);
    // The translation comes last, so its values reach the third column neither scaled nor rotated
    // and can be compared exactly.
    aMatrix.Translate(-5, 9);
    EXPECT_EQ(aMatrix.m20, 0.0f);
    EXPECT_EQ(aMatrix.m21, 0.0f);
    EXPECT_EQ(aMatrix.m22, 1.0f);
    EXPECT_EQ(aMatrix.m02, -5.0f);
    EXPECT_EQ(aMatrix.m12, 9.0f);
}
