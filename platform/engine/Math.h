// Math: small value types for transforms and colours (vectors, quaternions, RGBA).
#pragma once

#include <cmath>
#include <cstdint>

namespace hummbox::engine {

struct Vec2 {
  float x = 0, y = 0;
  friend Vec2 operator+(Vec2 a, Vec2 b) { return {a.x + b.x, a.y + b.y}; }
  friend Vec2 operator-(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }
  friend Vec2 operator*(Vec2 a, float s) { return {a.x * s, a.y * s}; }
  friend bool operator==(Vec2 a, Vec2 b) = default;
};

struct Vec3 {
  float x = 0, y = 0, z = 0;
  friend Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
  friend Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
  friend Vec3 operator-(Vec3 a) { return {-a.x, -a.y, -a.z}; }
  friend Vec3 operator*(Vec3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
  friend Vec3 operator*(float s, Vec3 a) { return a * s; }
  friend Vec3 operator/(Vec3 a, float s) { return {a.x / s, a.y / s, a.z / s}; }
  friend bool operator==(Vec3 a, Vec3 b) = default;
  static Vec3 Scale(Vec3 a, Vec3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
  static float Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
  static Vec3 Cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
  float Length() const { return std::sqrt(Dot(*this, *this)); }
  // A vector of length 1e-8 or less comes back as zero instead of being divided by almost nothing;
  // LookRotation tests for that zero result.
  Vec3 Normalized() const {
    float l = Length();
    return l > 1e-8f ? *this / l : Vec3{};
  }
  static Vec3 Zero() { return {0, 0, 0}; }
  static Vec3 One() { return {1, 1, 1}; }
  static Vec3 Up() { return {0, 1, 0}; }
  static Vec3 Forward() { return {0, 0, 1}; }
};

struct Quat {
  float x = 0, y = 0, z = 0, w = 1;
  static Quat Identity() { return {}; }
  // Compares components exactly, so q and its negation are unequal although they rotate alike.
  friend bool operator==(Quat a, Quat b) = default;
  // Order matters: a * b applied to a vector turns it by b first, then by a.
  friend Quat operator*(Quat a, Quat b) {
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
            a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
  }
  // Needs a unit quaternion; two cross products replace building a matrix. For 90 degrees about y
  // and v = (0, 0, 1), t is (1.414, 0, 0), v + t * w is (1, 0, 1), and the last cross product adds
  // (0, 0, -1), giving (1, 0, 0).
  friend Vec3 operator*(Quat q, Vec3 v) {
    Vec3 u{q.x, q.y, q.z};
    Vec3 t = Vec3::Cross(u, v) * 2.0f;
    return v + t * q.w + Vec3::Cross(u, t);
  }
  // The conjugate equals the inverse only at unit length, so normalise any hand-built quaternion
  // first.
  Quat Inverse() const { return {-x, -y, -z, w}; }
  static Quat AngleAxis(float degrees, Vec3 axis) {
    // Dividing by 360 rather than 180 gives half the angle in radians: 90 degrees becomes pi / 4.
    float half = degrees * 3.14159265358979f / 360.0f;
    Vec3 a = axis.Normalized() * std::sin(half);
    return {a.x, a.y, a.z, std::cos(half)};
  }
  static Quat Euler(float xDeg, float yDeg, float zDeg) {
    // Applied z, then x, then y, as game engines commonly do.
    return AngleAxis(yDeg, {0, 1, 0}) * AngleAxis(xDeg, {1, 0, 0}) * AngleAxis(zDeg, {0, 0, 1});
  }
  // Rotation whose forward (+z) looks along `forward` with `up` as close to +y as possible.
  static Quat LookRotation(Vec3 forward, Vec3 up = Vec3::Up());
};

inline Quat Quat::LookRotation(Vec3 forward, Vec3 up) {
  Vec3 f = forward.Normalized();
  if (f.Length() < 1e-6f) return Identity();
  Vec3 r = Vec3::Cross(up, f).Normalized();
  // When up is parallel to forward their cross product vanishes, so +z stands in for up. Looking
  // along +y this gives r = (-1, 0, 0).
  if (r.Length() < 1e-6f) r = Vec3::Cross({0, 0, 1}, f).Normalized();
  // Reached when forward lies along z and up is parallel to it; x is then perpendicular to
  // forward.
  if (r.Length() < 1e-6f) r = {1, 0, 0};
  Vec3 u = Vec3::Cross(f, r);
  // Columns r, u, f form the rotation matrix.
  float m00 = r.x, m01 = u.x, m02 = f.x, m10 = r.y, m11 = u.y, m12 = f.y, m20 = r.z, m21 = u.z, m22 = f.z;
  float trace = m00 + m11 + m22;
  Quat q;
  // Each branch divides by four times the component it takes from the square root, so the choice
  // keeps s well away from zero. Facing -z with up +y has trace -1 and m11 largest: s = 4 and q =
  // (0, 1, 0, 0), a half turn about y.
  if (trace > 0) {
    float s = std::sqrt(trace + 1.0f) * 2;
    q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
  } else if (m00 > m11 && m00 > m22) {
    float s = std::sqrt(1.0f + m00 - m11 - m22) * 2;
    q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
  } else if (m11 > m22) {
    float s = std::sqrt(1.0f + m11 - m00 - m22) * 2;
    q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
  } else {
    float s = std::sqrt(1.0f + m22 - m00 - m11) * 2;
    q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
  }
  return q;
}

// Colour with float channels in 0..1.
struct Color {
  float r = 1, g = 1, b = 1, a = 1;
  friend bool operator==(Color, Color) = default;
};

// Colour with 8-bit channels, as mesh vertices carry it.
struct Color32 {
  std::uint8_t r = 255, g = 255, b = 255, a = 255;
  friend bool operator==(Color32, Color32) = default;
  static Color32 From(Color c) {
    // Clamps before scaling so the cast cannot wrap, and rounds to nearest: 0.5 becomes 127.5,
    // then 128. A NaN channel becomes 0, because fmax returns its other argument.
    auto ch = [](float v) { return static_cast<std::uint8_t>(std::lround(std::fmin(1.f, std::fmax(0.f, v)) * 255)); };
    return {ch(c.r), ch(c.g), ch(c.b), ch(c.a)};
  }
};

}  // namespace hummbox::engine
