// Fast approximate anti-aliasing. Four diagonal neighbours, read whole (no filtering), give the
// edge's direction; two filtered taps along it make the pixel. Software GL pays mostly per
// texture read, so there are six.
precision mediump float;
in vec2 vUv;
uniform sampler2D uTex;
uniform vec2 uTexel;
out vec4 fragColor;
float luma(vec3 c) { return dot(c, vec3(0.299, 0.587, 0.114)); }
void main() {
  // Drawn at the texture's own size: the pixel is the texel.
  ivec2 p = ivec2(gl_FragCoord.xy), top = textureSize(uTex, 0) - 1;
  float lNW = luma(texelFetch(uTex, clamp(p + ivec2(-1, -1), ivec2(0), top), 0).rgb);
  float lNE = luma(texelFetch(uTex, clamp(p + ivec2(1, -1), ivec2(0), top), 0).rgb);
  float lSW = luma(texelFetch(uTex, clamp(p + ivec2(-1, 1), ivec2(0), top), 0).rgb);
  float lSE = luma(texelFetch(uTex, clamp(p + ivec2(1, 1), ivec2(0), top), 0).rgb);
  vec2 dir = vec2((lSW + lSE) - (lNW + lNE), (lNW + lSW) - (lNE + lSE));
  float reduce = max((lNW + lNE + lSW + lSE) * (0.25 / 8.0), 1.0 / 128.0);
  dir = clamp(dir / (min(abs(dir.x), abs(dir.y)) + reduce), -8.0, 8.0) * uTexel;
  vec3 a = 0.5 * (texture(uTex, vUv - dir * (1.0 / 6.0)).rgb + texture(uTex, vUv + dir * (1.0 / 6.0)).rgb);
  fragColor = vec4(a, 1.0);
}
