#pragma once
// The render tests' GL context: a hidden window's, with a framebuffer of the screen's size.
#include <SDL.h>

#include "engine/render/gl.h"

namespace pk::engine::rendertest {

inline constexpr int kW = 1280, kH = 720;

// A hidden window's GL context and a framebuffer of the screen's size with depth and stencil.
struct Gl {
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
  unsigned fbo = 0, color = 0, depth = 0;
  bool tried = false;  // since the last close
  bool open() {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return false;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    window = SDL_CreateWindow("render_tests", 0, 0, 64, 64, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!window || !(context = SDL_GL_CreateContext(window))) return false;
    glGenFramebuffers(1, &fbo);
    glGenRenderbuffers(1, &color);
    glGenRenderbuffers(1, &depth);
    glBindRenderbuffer(GL_RENDERBUFFER, color);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, kW, kH);
    glBindRenderbuffer(GL_RENDERBUFFER, depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, kW, kH);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth);
    return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  }
  // The driver keeps what a live context holds to the end: closed, nothing is left for a leak check.
  void close() {
    if (context) {
      glDeleteFramebuffers(1, &fbo);
      glDeleteRenderbuffers(1, &color);
      glDeleteRenderbuffers(1, &depth);
      SDL_GL_DeleteContext(context);
      context = nullptr;
      tried = false;
    }
    if (window) SDL_DestroyWindow(window);
    window = nullptr;
    SDL_Quit();
  }
};

// The one context of the test program, opened again by the first test after another suite closed it.
inline Gl& gl() {
  static Gl g;
  if (!g.context && !g.tried) {
    g.tried = true;
    if (!g.open()) g.context = nullptr;
  }
  return g;
}

}  // namespace pk::engine::rendertest
