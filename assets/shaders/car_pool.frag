// A beam's pool of light on the ground, multiplying what is drawn there.
precision mediump float;
in vec2 vLocal;
in vec4 vShape;
in vec3 vColor;
out vec4 fragColor;
void main() {
  float ahead = max(vLocal.y, 0.0);
  float across = abs(vLocal.x) / (vShape.x + ahead * vShape.y);
  float t = min(ahead / vShape.z, 1.0);
  float shape = (1.0 - smoothstep(0.55, 1.0, across)) * (1.0 - t) * smoothstep(0.0, 0.12, t);
  // Drawn twice, each pass multiplying by its square root: up to four times what was there.
  fragColor = vec4(min(sqrt(1.0 + vColor * shape) - 1.0, 1.0), 1.0);
}
