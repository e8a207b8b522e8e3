// The sky's pixels: the vertex gradient and the sun's disc and glow.
precision highp float;
in vec3 vDir;
in vec3 vCol;
uniform vec3 uSunDir, uSunColor;
out vec4 fragColor;
void main() {
  float s = max(dot(normalize(vDir), uSunDir), 0.0);
  // s^900 as (1 - 900 (1 - s) / 16)^16, and s^10, by squaring.
  float t = max(1.0 - (1.0 - s) * 56.25, 0.0);
  t *= t; t *= t; t *= t; t *= t;
  float s2 = s * s, s8 = s2 * s2 * s2 * s2;
  fragColor = vec4(vCol + uSunColor * (t * 1.5 + s8 * s2 * 0.22), 1.0);
}
