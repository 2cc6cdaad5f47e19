// Camera math: view and projection matrices for the world convention of engine/core/math.h
// (+X right, +Y up, +Z forward). A camera looks down its own +Z with +X on the right of the
// screen; the view matrix mirrors Z so that the projection can be plain GL (clip space
// looks down -Z). The mirror flips the on-screen winding, so the renderer culls with
// clockwise front faces. Pure functions; any thread.
#pragma once

#include "engine/core/math.h"

namespace engine::render {

struct Projection {
  bool orthographic = false;
  float fov_degrees = 60;  // vertical, perspective only
  float ortho_size = 5;    // half the view height in metres, orthographic only
  float near_plane = 0.3f;
  float far_plane = 1000;
  float aspect = 16.0f / 9.0f;  // width / height of the viewport
};

// World to camera-clip-ready view space for a camera at `position` facing by `rotation`.
Mat4 ViewMatrix(const Vec3& position, const Quat& rotation);
Mat4 ProjectionMatrix(const Projection& p);

// Where a world point lands in a viewport of `width` x `height` pixels: x right, y down
// from the top-left, z the depth in 0..1. Points behind a perspective camera give z > 1 or
// < 0 and should be ignored.
Vec3 WorldToScreen(const Mat4& view_projection, const Vec3& world, float width, float height);

// A directional light's shadow camera: orthographic, centred on `focus`, covering a square
// `extent` metres wide and `depth` metres along the light.
Mat4 LightViewProjection(const Vec3& light_forward, const Vec3& focus, float extent, float depth);

}  // namespace engine::render
