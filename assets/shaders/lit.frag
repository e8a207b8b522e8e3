// The lit surfaces' pixels; variants as in lit.vert.
precision highp float;
precision highp sampler2DShadow;
in vec2 vUv;
in float vFog;
#if defined(GLOSSY)
in vec3 vPos;
in vec3 vNormal;
#elif !defined(UNLIT)
in vec3 vAmbient;
in vec3 vSun;
#endif
#ifdef STATIC_SHADOW
in vec3 vStatic;
#endif
#ifdef MOVING_SHADOW
in vec3 vMoving;
#endif
uniform sampler2D uTex;
uniform sampler2DShadow uStaticShadow, uMovingShadow;
uniform vec4 uColor;
uniform float uSpec, uAmbient;
uniform vec3 uSunDir, uSunColor, uSkyTop, uSkyHorizon, uSkyBottom, uFogColor;
out vec4 fragColor;
// Whole powers by squaring: software GL turns pow() into a costly log and exp per pixel.
float pow4(float x) { float x2 = x * x; return x2 * x2; }
float pow60(float x) {
  float x4 = pow4(x), x8 = x4 * x4, x16 = x8 * x8, x32 = x16 * x16;
  return x32 * x16 * x8 * x4;
}
float inBox(vec3 p) {
  vec3 a = step(vec3(0.0), p) * step(p, vec3(1.0, 1.0, 0.9999));
  return a.x * a.y * a.z;
}
// Scenery's shadows come from a map drawn once for the level; the cars' from a small one
// drawn each frame over just them. One bilinear comparison each (a 2x2 blend).
float sunShadow() {
  float s = 1.0;
#ifdef STATIC_SHADOW
  s = mix(1.0, texture(uStaticShadow, vStatic), inBox(vStatic));
#endif
#ifdef MOVING_SHADOW
  s = min(s, mix(1.0, texture(uMovingShadow, vMoving), inBox(vMoving)));
#endif
  return s;
}
void main() {
  vec4 base = uColor;
#ifdef TEXTURED
  base *= texture(uTex, vUv);
#endif
  vec3 col;
#if defined(UNLIT)
  col = base.rgb;
#elif defined(GLOSSY)
  vec3 n = normalize(vNormal);
  vec3 v = -vPos / max(length(vPos), 1e-4);
  float ndl = max(dot(n, uSunDir), 0.0);
  float sh = sunShadow() * step(0.0001, ndl);
  vec3 hemi = n.y >= 0.0 ? mix(uSkyHorizon, uSkyTop, n.y) : mix(uSkyHorizon, uSkyBottom, -n.y);
  vec3 ambient = mix(vec3(0.5), hemi, 0.6) * uAmbient * 1.6;
  vec3 h = normalize(uSunDir + v);
  float specular = pow60(max(dot(n, h), 0.0)) * uSpec;
  float fres = pow4(1.0 - max(dot(n, v), 0.0)) * uSpec;
  col = base.rgb * (ambient + uSunColor * ndl * sh) + uSunColor * specular * sh + uSkyHorizon * fres * 0.5;
#else
  col = base.rgb * (vAmbient + vSun * sunShadow());
#endif
  fragColor = vec4(mix(col, uFogColor, vFog), base.a);
}
