// A lamp's glow, added over the scene.
precision mediump float;
in vec2 vLocal;
in vec3 vColor;
out vec4 fragColor;
void main() {
  float a = max(1.0 - dot(vLocal, vLocal), 0.0);
  fragColor = vec4(vColor * (a * a), 1.0);
}
