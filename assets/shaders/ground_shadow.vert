// Sun shadows cast as outlines on the ground, fading with the fog as the ground does.
layout(location = 0) in vec3 aPos;
uniform mat4 uViewProj;
uniform vec2 uFog;
out float vFog;
void main() {
  float f = clamp((length(aPos) - uFog.x) / max(uFog.y - uFog.x, 1.0), 0.0, 1.0);
  vFog = f * f * (3.0 - 2.0 * f);
  gl_Position = uViewProj * vec4(aPos, 1.0);
}
