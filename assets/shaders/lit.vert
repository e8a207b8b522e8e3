// The lit surfaces: one source for every variant, chosen per draw by defines. TEXTURED,
// UNLIT, GLOSSY (light worked per pixel, for paint and glass; matte surfaces get theirs per
// vertex), STATIC_SHADOW and MOVING_SHADOW (a lookup only where a shadow can fall), WIDEN (a
// thin flat border that keeps a few pixels on screen however far off). Software GL runs both
// sides of every branch and pays most for texture lookups, so a pixel pays only for what it shows.
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
uniform mat4 uModel, uViewProj, uStaticVP, uMovingVP, uNormal;
uniform float uTiling, uAmbient;
uniform vec3 uSunDir, uSunColor, uSkyTop, uSkyHorizon, uSkyBottom;
uniform vec2 uFog, uShadowTexel;
#ifdef WIDEN
uniform vec2 uHalf, uViewport;
uniform vec2 uWiden;  // the border's width in metres, the fewest pixels it may show
#endif
out vec2 vUv;
out float vFog;
#if defined(GLOSSY)
out vec3 vPos;
out vec3 vNormal;
#elif !defined(UNLIT)
out vec3 vAmbient;
out vec3 vSun;
#endif
#ifdef STATIC_SHADOW
out vec3 vStatic;
#endif
#ifdef MOVING_SHADOW
out vec3 vMoving;
#endif
#ifdef WIDEN
// Pixels a step across an edge spans on screen, square to the edge's own run there: a border
// seen aslant is as thin as that, however long the step; none behind the camera.
float pixels(vec3 p, vec3 across, vec3 run) {
  mat4 m = uViewProj * uModel;
  vec4 a = m * vec4(p, 1.0), b = m * vec4(p + across, 1.0), c = m * vec4(p + run, 1.0);
  if (a.w < 0.05 || b.w < 0.05 || c.w < 0.05) return 1e6;
  vec2 s = (b.xy / b.w - a.xy / a.w) * uViewport * 0.5, r = (c.xy / c.w - a.xy / a.w) * uViewport * 0.5;
  float len = length(r);
  return len < 1e-4 ? length(s) : abs(s.x * r.y - s.y * r.x) / len;
}
#endif
void main() {
  vec3 pos = aPos;
#ifdef WIDEN
  // The plane's outer edges move out while its border, seen from afar, spans too few pixels.
  vec2 side = vec2(abs(pos.x) > uHalf.x - 1e-3 ? sign(pos.x) : 0.0, abs(pos.z) > uHalf.y - 1e-3 ? sign(pos.z) : 0.0);
  vec3 across = vec3(side.x * uWiden.x, 0.0, 0.0), along = vec3(0.0, 0.0, side.y * uWiden.x);
  vec3 runZ = vec3(0.0, 0.0, uWiden.x), runX = vec3(uWiden.x, 0.0, 0.0);
  if (side.x != 0.0) pos += across * clamp(uWiden.y / max(pixels(pos, -across, runZ), 1e-3) - 1.0, 0.0, 24.0);
  if (side.y != 0.0) pos += along * clamp(uWiden.y / max(pixels(pos, -along, runX), 1e-3) - 1.0, 0.0, 24.0);
#endif
  vec4 w = uModel * vec4(pos, 1.0);
  vUv = aUv * uTiling;
  // Fog changes slowly with distance: worked per vertex, it spares every pixel a square root.
  float f = clamp((length(w.xyz) - uFog.x) / max(uFog.y - uFog.x, 1.0), 0.0, 1.0);
  vFog = f * f * (3.0 - 2.0 * f);
#ifndef UNLIT
  vec3 n = normalize(mat3(uNormal) * aNormal);
  float ndl = max(dot(n, uSunDir), 0.0);
  float bias = 0.0006 + 0.0018 * (1.0 - ndl);
  // A map texel spans depths across a surface slanted to the sun: looked up from a point moved
  // off the surface along its normal, in proportion, it does not shade itself in bands.
  vec3 lift = n * (1.5 * sqrt(1.0 - ndl * ndl));
#ifdef GLOSSY
  vPos = w.xyz;
  vNormal = n;
#else
  vec3 hemi = n.y >= 0.0 ? mix(uSkyHorizon, uSkyTop, n.y) : mix(uSkyHorizon, uSkyBottom, -n.y);
  vAmbient = mix(vec3(0.5), hemi, 0.6) * uAmbient * 1.6;
  vSun = uSunColor * ndl;
#endif
  // Both sun boxes are orthographic: no divide, and the 0.5 scale and the bias are done here.
#ifdef STATIC_SHADOW
  vStatic = (uStaticVP * vec4(w.xyz + lift * uShadowTexel.x, 1.0)).xyz * 0.5 + 0.5;
  vStatic.z -= bias;
#endif
#ifdef MOVING_SHADOW
  vMoving = (uMovingVP * vec4(w.xyz + lift * uShadowTexel.y, 1.0)).xyz * 0.5 + 0.5;
  vMoving.z -= bias;
#endif
#endif
  gl_Position = uViewProj * w;
}
