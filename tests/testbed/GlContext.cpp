#include "GlContext.h"

#include <GL/freeglut.h>
#include <dlfcn.h>
#include <link.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "support/XSession.h"

namespace {

bool g_ready = false;
std::string g_error;

// The GL library unloads its driver at exit, before the leak checker runs; the driver's
// one-time allocations would then be reported from an unknown module. Keeping every loaded
// driver mapped lets the suppressions below name them.
int PinDriver(dl_phdr_info* info, size_t, void*) {
    if (info->dlpi_name != nullptr && std::strstr(info->dlpi_name, "/dri/") != nullptr) {
        dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
    }
    return 0;
}

class GlEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        if (!m_server.Start()) {
            g_error = "no X server: " + m_server.Error();
            return;
        }
        // Registered before the GL libraries register theirs, so it runs after them at exit:
        // they may still talk to the server while they shut down.
        std::atexit(StopServer);
        int argc = 1;
        char name[] = "pivex-gl-tests";
        char* argv[] = {name, nullptr};
        glutInit(&argc, argv);
        glutInitDisplayMode(GLUT_RGBA | GLUT_DOUBLE);
        glutInitWindowSize(kGlWindowWidth, kGlWindowHeight);
        m_window = glutCreateWindow("pivex gl tests");
        g_ready = m_window > 0;
        if (!g_ready) {
            g_error = "could not create a GL window";
            return;
        }
        glFinish();
        dl_iterate_phdr(PinDriver, nullptr);
    }

    void TearDown() override {
        if (m_window > 0) {
            glutDestroyWindow(m_window);
            m_window = 0;
        }
        // The display connection stays open (the GL driver stays loaded) until the process
        // ends, so that the leak checker can name the driver's own one-time allocations.
        g_ready = false;
    }

  private:
    static void StopServer() { m_server.Stop(); }

    static PrivateXServer m_server;
    int m_window = 0;
};

PrivateXServer GlEnvironment::m_server;

::testing::Environment* const g_environment = ::testing::AddGlobalTestEnvironment(new GlEnvironment);

}  // namespace

// Allocations the X and GL libraries make once and keep until the process ends. The dynamic
// loader's table of the modules the driver opened is reachable only through thread-local
// storage, which the leak checker does not scan here (below).
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libGLX_mesa.so\nleak:libGLX.so\nleak:libGL.so\nleak:swrast_dri.so\nleak:libgallium\n"
           "leak:libLLVM\nleak:libglapi.so\nleak:libX11.so\nleak:libxcb.so\nleak:libdrm.so\n"
           "leak:add_to_global_resize\n";
}

// The leak checker's walk over the thread-local storage of the modules the driver loads
// now and then reads a stale entry and crashes at exit, depending on how the program
// happens to be laid out. Not scanning thread-local storage can only report more, never
// hide a leak: what the GL libraries keep there is covered by the suppressions above.
extern "C" const char* __lsan_default_options() { return "use_tls=0"; }

bool GlReady() { return g_ready; }

const std::string& GlError() { return g_error; }

Frame Frame::Read() {
    Frame frame;
    frame.m_rgb.resize(size_t(3) * kGlWindowWidth * kGlWindowHeight);
    glFinish();
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, kGlWindowWidth, kGlWindowHeight, GL_RGB, GL_UNSIGNED_BYTE, frame.m_rgb.data());
    return frame;
}
