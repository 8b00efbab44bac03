// The pedal's LV2 UI as a host runs it: loaded through suil into a window of the host's on the
// display, driven by the host's idle calls, told port values, and handled with real pointer input
// (XTest). Everything is observed from outside: the window's size and pixels, and what the UI
// sends to the host's write and touch functions. This binary does not link the framework.

#include "lv2/Lv2Ports.h"

// The test framework before Xlib, whose macros (None, Bool, Status) would clash with its names.
#include <gtest/gtest.h>

#include <lv2/ui/ui.h>
#include <suil/suil.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <thread>
#include <vector>

namespace
{
    using namespace qx5::lv2;

    constexpr int kWidth = 900, kHeight = 316;

    struct Write
    {
        std::uint32_t port;
        float value;
    };

    struct Touch
    {
        std::uint32_t port;
        bool grabbed;
        bool operator== (const Touch& other) const { return port == other.port && grabbed == other.grabbed; }
    };

    std::ostream& operator<< (std::ostream& out, const Touch& t) { return out << t.port << (t.grabbed ? " grabbed" : " released"); }

    struct Rgb
    {
        int r, g, b;
        float brightness() const { return (float) std::max ({ r, g, b }) / 255.0f; }
        bool near (Rgb other, int tolerance) const
        {
            return std::abs (r - other.r) <= tolerance && std::abs (g - other.g) <= tolerance && std::abs (b - other.b) <= tolerance;
        }
    };

    std::ostream& operator<< (std::ostream& out, Rgb c) { return out << "rgb(" << c.r << ", " << c.g << ", " << c.b << ")"; }

    const Rgb cream { 0xf2, 0xf0, 0xe8 };         // a knob's pointer
    const Rgb peakLit { 0xe8, 0x84, 0x51 };       // the peak light at full brightness
    constexpr int peakLightX = 214, peakLightY = 201;
    const Rgb redLed { 0xff, 0x33, 0x22 };        // a lit red light
    const Rgb redLedDark { 0x43, 0x0d, 0x08 };    // an unlit red light

    // X errors are recorded instead of ending the process, as Xlib's default handler would.
    int xErrors = 0;
    int recordXError (Display*, XErrorEvent*) { ++xErrors; return 0; }

    // The host side: a connection to the display, a top-level window to embed the UI in, and the
    // record of everything the UI sends.
    class Host
    {
    public:
        explicit Host (bool offerTouch = true)
        {
            // As a host starts: suil first, which readies Xlib for threads before any other call.
            static const bool suilReady = [] { suil_init (nullptr, nullptr, SUIL_ARG_NONE); return true; }();
            (void) suilReady;
            XSetErrorHandler (recordXError);
            display = XOpenDisplay (nullptr);
            if (display == nullptr)
                return;

            root = DefaultRootWindow (display);
            suil = suil_host_new (&Host::write, nullptr, nullptr, nullptr);
            if (offerTouch)
                suil_host_set_touch_func (suil, &Host::touch);
        }

        ~Host()
        {
            if (suil != nullptr)
                suil_host_free (suil);
            if (display != nullptr)
                XCloseDisplay (display);
        }

        Display* display = nullptr;
        Window root = 0;
        SuilHost* suil = nullptr;
        std::vector<Write> writes;
        std::vector<Touch> touches;
        std::vector<std::pair<int, int>> resizes;

        // Writes for one port, in order.
        std::vector<float> writesTo (std::uint32_t port) const
        {
            std::vector<float> values;
            for (const auto& w : writes)
                if (w.port == port)
                    values.push_back (w.value);
            return values;
        }

        void forget()
        {
            writes.clear();
            touches.clear();
            resizes.clear();
        }

    private:
        static void write (SuilController controller, std::uint32_t port, std::uint32_t size, std::uint32_t protocol, const void* buffer)
        {
            ASSERT_EQ (size, sizeof (float));
            ASSERT_EQ (protocol, 0u);
            static_cast<Host*> (controller)->writes.push_back ({ port, *static_cast<const float*> (buffer) });
        }

        static void touch (SuilController controller, std::uint32_t port, bool grabbed)
        {
            static_cast<Host*> (controller)->touches.push_back ({ port, grabbed });
        }
    };

    // One UI instance in a top-level window of its own, opened as a host opens it and closed on
    // destruction.
    class OpenUi
    {
    public:
        explicit OpenUi (Host& hostToUse, bool offerResize = true) : host (hostToUse)
        {
            auto* d = host.display;
            parent = XCreateSimpleWindow (d, host.root, 0, 0, kWidth + 40, kHeight + 40, 0, 0, 0);
            XSelectInput (d, parent, StructureNotifyMask);
            XMapRaised (d, parent);
            XEvent e {};
            do
                XNextEvent (d, &e);
            while (e.type != MapNotify);

            resizeFeature = { this, [] (LV2UI_Feature_Handle self, int width, int height)
            {
                static_cast<OpenUi*> (self)->host.resizes.emplace_back (width, height);
                return 0;
            } };
            const LV2_Feature parentFeature { LV2_UI__parent, reinterpret_cast<void*> (parent) };
            const LV2_Feature resize { LV2_UI__resize, &resizeFeature };
            const LV2_Feature idleFeature { LV2_UI__idleInterface, nullptr };
            std::vector<const LV2_Feature*> features { &parentFeature, &idleFeature };
            if (offerResize)
                features.push_back (&resize);
            features.push_back (nullptr);

            instance = suil_instance_new (host.suil, &host, LV2_UI__X11UI, kPluginUri, kUiUri, LV2_UI__X11UI,
                                          QX5_LV2_UI_BUNDLE, QX5_LV2_UI_BINARY, features.data());
            if (instance == nullptr)
                return;

            widget = (Window) reinterpret_cast<std::uintptr_t> (suil_instance_get_widget (instance));
            idle = static_cast<const LV2UI_Idle_Interface*> (suil_instance_extension_data (instance, LV2_UI__idleInterface));
        }

        ~OpenUi()
        {
            close();
            XDestroyWindow (host.display, parent);
            XSync (host.display, False);
        }

        void close()
        {
            if (instance != nullptr)
                suil_instance_free (instance);
            instance = nullptr;
            XSync (host.display, False);
        }

        unsigned windowsInParent() const
        {
            Window rootWindow, parentWindow, *children = nullptr;
            unsigned numChildren = 0;
            XQueryTree (host.display, parent, &rootWindow, &parentWindow, &children, &numChildren);
            XFree (children);
            return numChildren;
        }

        bool isOpen() const { return instance != nullptr && widget != 0 && idle != nullptr; }

        // Runs the UI's idle loop, as a host's UI thread does at about 100 Hz, until the condition
        // holds or the time is up.
        bool idleUntil (const std::function<bool()>& condition, std::chrono::milliseconds timeout = std::chrono::seconds (10))
        {
            const auto end = std::chrono::steady_clock::now() + timeout;
            for (;;)
            {
                idleOnce();
                if (condition())
                    return true;
                if (std::chrono::steady_clock::now() > end)
                    return false;
                std::this_thread::sleep_for (std::chrono::milliseconds (10));
            }
        }

        void idleFor (std::chrono::milliseconds time) { idleUntil ([] { return false; }, time); }

        void idleOnce()
        {
            EXPECT_EQ (idle->idle (suil_instance_get_handle (instance)), 0);
            XSync (host.display, False);
        }

        void send (std::uint32_t port, float value) { suil_instance_port_event (instance, port, sizeof (value), 0, &value); }

        XWindowAttributes attributes() const
        {
            XWindowAttributes a {};
            XGetWindowAttributes (host.display, widget, &a);
            return a;
        }

        bool shown() const { return attributes().map_state == IsViewable; }

        // The pixels of a square of side 2 * radius + 1 around (x, y), in the UI's coordinates.
        std::vector<Rgb> around (int x, int y, int radius = 1) const
        {
            std::vector<Rgb> pixels;
            const auto side = (unsigned) (2 * radius + 1);
            if (! shown())
                return pixels;
            const auto destroy = [] (XImage* i) { XDestroyImage (i); };
            std::unique_ptr<XImage, decltype (destroy)> image (XGetImage (host.display, widget, x - radius, y - radius, side, side, AllPlanes, ZPixmap), destroy);
            if (image == nullptr)
                return pixels;
            for (int j = 0; j < (int) side; ++j)
                for (int i = 0; i < (int) side; ++i)
                {
                    const auto p = XGetPixel (image.get(), i, j);
                    pixels.push_back ({ (int) ((p & image->red_mask) >> 16), (int) ((p & image->green_mask) >> 8), (int) (p & image->blue_mask) });
                }
            return pixels;
        }

        Rgb pixel (int x, int y) const
        {
            const auto p = around (x, y, 0);
            return p.empty() ? Rgb { -1, -1, -1 } : p.front();
        }

        // The peak light is lit from full brightness until its third tick of fading, and dark (at
        // rest or unlit) well before its tenth.
        bool peakLightLit() const { return pixel (peakLightX, peakLightY).brightness() > 0.7f; }
        bool peakLightDark() const { return pixel (peakLightX, peakLightY).brightness() < 0.5f; }

        // Whether the light comes on while the host keeps reporting a peak above the bend, as it
        // does at its update rate while loud audio runs.
        bool peakLightComesOn()
        {
            return idleUntil ([this] { send (kPeak, 8.0f); return peakLightLit(); });
        }

        // Real pointer input at a point of the UI: the server delivers it to whatever window is
        // there, as it would for a user's mouse.
        void pointerTo (int x, int y)
        {
            int screenX = 0, screenY = 0;
            Window child;
            XTranslateCoordinates (host.display, widget, host.root, x, y, &screenX, &screenY, &child);
            XTestFakeMotionEvent (host.display, -1, screenX, screenY, CurrentTime);
            idleFor (std::chrono::milliseconds (30));
        }

        void button (bool down)
        {
            XTestFakeButtonEvent (host.display, 1, down ? True : False, CurrentTime);
            idleFor (std::chrono::milliseconds (30));
        }

        Host& host;
        Window parent = 0, widget = 0;
        SuilInstance* instance = nullptr;
        const LV2UI_Idle_Interface* idle = nullptr;
        LV2UI_Resize resizeFeature {};
    };

    // Whether a knob's pointer lies along the given angle (clockwise from 12 o'clock): cream along
    // it, where the cap is otherwise dark.
    enum class Pointer { there, absent, unclear };

    Pointer pointerAlong (const OpenUi& ui, int left, int top, int size, float angle)
    {
        int cream = 0, dark = 0;
        for (const auto fraction : { 0.15f, 0.2f })
        {
            const auto distance = fraction * (float) size;
            const auto x = (float) left + 0.5f * (float) size + std::sin (angle) * distance;
            const auto y = (float) top + 0.5f * (float) size - std::cos (angle) * distance;
            const auto patch = ui.around ((int) std::floor (x), (int) std::floor (y));
            bool anyCream = false, allDark = ! patch.empty();
            for (const auto& p : patch)
            {
                anyCream = anyCream || p.near (::cream, 40);
                allDark = allDark && p.brightness() < 0.4f;
            }
            cream += anyCream ? 1 : 0;
            dark += allDark ? 1 : 0;
        }
        return cream == 2 ? Pointer::there : dark == 2 ? Pointer::absent : Pointer::unclear;
    }

    struct Knob
    {
        const char* name;
        std::uint32_t port;
        int left, top, size;
    };

    const Knob knobs[] = {
        { "level", portForParameter (0), 226, 78, 72 },
        { "intensity", portForParameter (1), 412, 74, 80 },
        { "depth", portForParameter (2), 560, 74, 80 },
        { "rate", portForParameter (3), 682, 74, 80 },
    };

    constexpr float pi = 3.14159265f;
    constexpr float lowerLeft = 1.25f * pi, lowerRight = 0.75f * pi; // the pointer at 0 and at 1

    class Lv2Ui : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            ASSERT_NE (host.display, nullptr) << "the UI tests need an X display";
            xErrors = 0;
        }

        void TearDown() override { EXPECT_EQ (xErrors, 0); }

        Host host;
    };
}

TEST_F (Lv2Ui, EmbedsThePedalInTheHostWindowAtItsSize)
{
    for (const bool offerResize : { true, false })
    {
        SCOPED_TRACE (offerResize ? "host offers ui:resize" : "host without ui:resize");
        host.forget();
        OpenUi ui (host, offerResize);
        ASSERT_TRUE (ui.isOpen());

        const auto expected = offerResize ? std::vector<std::pair<int, int>> { { kWidth, kHeight } } : std::vector<std::pair<int, int>> {};
        EXPECT_EQ (host.resizes, expected);

        Window root, parent, *children = nullptr;
        unsigned numChildren = 0;
        XQueryTree (host.display, ui.widget, &root, &parent, &children, &numChildren);
        XFree (children);
        EXPECT_EQ (parent, ui.parent);

        // Shown and painted: the pedal face and its always-lit power light.
        ASSERT_TRUE (ui.idleUntil ([&] { return ui.pixel (843, 144).near (redLed, 8); })) << ui.pixel (843, 144);
        const auto a = ui.attributes();
        EXPECT_EQ (a.width, kWidth);
        EXPECT_EQ (a.height, kHeight);
        EXPECT_EQ (a.x, 0);
        EXPECT_EQ (a.y, 0);
        EXPECT_TRUE (ui.pixel (450, 20).near ({ 0x2c, 0x2a, 0x27 }, 8)) << ui.pixel (450, 20);

        EXPECT_TRUE (host.writes.empty()); // opening changes nothing
    }
}

TEST_F (Lv2Ui, PortValuesMoveTheControlsAndAreNotSentBack)
{
    OpenUi ui (host);
    ASSERT_TRUE (ui.isOpen());

    for (const auto& k : knobs)
    {
        SCOPED_TRACE (k.name);
        struct Case { float value, at, away; };
        for (const auto& c : { Case { 0.0f, lowerLeft, lowerRight }, Case { 1.0f, lowerRight, lowerLeft },
                               Case { -5.0f, lowerLeft, lowerRight }, Case { 7.0f, lowerRight, lowerLeft } })
        {
            SCOPED_TRACE (c.value); // out-of-range values land on the nearest end
            ui.send (k.port, c.value);
            EXPECT_TRUE (ui.idleUntil ([&] { return pointerAlong (ui, k.left, k.top, k.size, c.at) == Pointer::there
                                                    && pointerAlong (ui, k.left, k.top, k.size, c.away) == Pointer::absent; }));
        }
    }

    // The footswitch lights follow their ports: the effect light for "on", the mode light for "mode".
    struct Light { std::uint32_t port; int x, y; };
    for (const auto& l : { Light { portForParameter (7), 150, 272 }, Light { portForParameter (4), 750, 272 } })
        for (const auto value : { 1.0f, 0.0f, 0.7f, 0.2f })
        {
            SCOPED_TRACE (testing::Message() << "port " << l.port << " = " << value);
            ui.send (l.port, value);
            EXPECT_TRUE (ui.idleUntil ([&] { return ui.pixel (l.x, l.y).near (value > 0.5f ? redLed : redLedDark, 8); })) << ui.pixel (l.x, l.y);
        }

    // Values the UI cannot use change nothing: not a number, or not a single float.
    ui.send (knobs[1].port, 1.0f);
    const double wide = 0.0;
    suil_instance_port_event (ui.instance, knobs[1].port, sizeof (wide), 0, &wide);
    ui.send (knobs[1].port, std::nanf (""));
    ui.idleFor (std::chrono::milliseconds (200));
    EXPECT_EQ (pointerAlong (ui, knobs[1].left, knobs[1].top, knobs[1].size, lowerRight), Pointer::there);

    EXPECT_TRUE (host.writes.empty());
    EXPECT_TRUE (host.touches.empty());
}

TEST_F (Lv2Ui, PeakPortLightsThePeakLightAboveTheBend)
{
    OpenUi ui (host);
    ASSERT_TRUE (ui.isOpen());
    ASSERT_TRUE (ui.idleUntil ([&] { return ui.shown(); }));

    // At the bend the light stays dark, for as long as the peak stays there.
    for (int tick = 0; tick < 10; ++tick)
    {
        ui.send (kPeak, 7.0f);
        ui.idleFor (std::chrono::milliseconds (35));
    }
    EXPECT_TRUE (ui.peakLightDark()) << ui.pixel (peakLightX, peakLightY);

    // Several values may arrive between two ticks of the light: a peak followed by a quieter
    // block still lights it.
    ui.send (kPeak, 8.0f);
    ui.send (kPeak, 1.0f);
    EXPECT_TRUE (ui.idleUntil ([&] { return ui.peakLightLit(); })) << ui.pixel (peakLightX, peakLightY);

    // Without further peaks it fades.
    ui.send (kPeak, 0.0f);
    EXPECT_TRUE (ui.idleUntil ([&] { return ui.peakLightDark(); })) << ui.pixel (peakLightX, peakLightY);

    // Peaks that go on keep it fully lit.
    EXPECT_TRUE (ui.peakLightComesOn());
    EXPECT_TRUE (ui.pixel (peakLightX, peakLightY).near (peakLit, 8)) << ui.pixel (peakLightX, peakLightY);
    EXPECT_TRUE (host.writes.empty());
}

TEST_F (Lv2Ui, DraggingAKnobWritesItsPortBetweenTouches)
{
    OpenUi ui (host);
    ASSERT_TRUE (ui.isOpen());

    for (const auto& k : knobs)
    {
        SCOPED_TRACE (k.name);

        // The drag starts from the value the host last sent.
        ui.send (k.port, 0.2f);
        ASSERT_TRUE (ui.idleUntil ([&] { return ui.shown(); }));
        host.forget();

        const int x = k.left + k.size / 2, y = k.top + k.size / 2;
        ui.pointerTo (x, y);
        ui.button (true);
        for (int step = 1; step <= 5; ++step)
            ui.pointerTo (x, y - 10 * step);
        ui.button (false);

        // 50 pixels up is a fifth of the knob's travel; every value sent lies on the knob's grid.
        const auto values = host.writesTo (k.port);
        ASSERT_FALSE (values.empty());
        EXPECT_EQ (values.size(), host.writes.size()) << "only the dragged knob's port is written";
        EXPECT_NEAR (values.back(), 0.4f, 0.011f);
        for (size_t i = 0; i < values.size(); ++i)
        {
            EXPECT_GT (values[i], i == 0 ? 0.2f : values[i - 1]);
            EXPECT_NEAR (values[i] * 100.0f, std::round (values[i] * 100.0f), 1.0e-3f) << values[i];
        }
        EXPECT_EQ (host.touches, (std::vector<Touch> { { k.port, true }, { k.port, false } }));
        ui.pointerTo (5, 5);
    }

    // Closed while a knob is held, the UI lets go of it, so that the host automates it again.
    host.forget();
    const auto& k = knobs[0];
    ui.pointerTo (k.left + k.size / 2, k.top + k.size / 2);
    ui.button (true);
    ui.pointerTo (k.left + k.size / 2, k.top + k.size / 2 - 10);
    ui.close();
    XTestFakeButtonEvent (host.display, 1, False, CurrentTime);
    XSync (host.display, False);
    EXPECT_EQ (host.touches, (std::vector<Touch> { { k.port, true }, { k.port, false } }));
}

TEST_F (Lv2Ui, ClickingASwitchWritesItsFlippedValue)
{
    struct Switch { const char* name; std::uint32_t port; int x, y; float flipped; };
    const Switch switches[] = {
        { "effect", portForParameter (7), 210, 272, 0.0f }, // on by default
        { "mode", portForParameter (4), 690, 272, 1.0f },
        { "input", portForParameter (5), 133, 118, 1.0f },
        { "output", portForParameter (6), 237, 55, 1.0f },
    };

    Host hostWithoutTouch (false);
    for (auto* h : { &host, &hostWithoutTouch })
    {
        const bool touchOffered = h == &host;
        SCOPED_TRACE (touchOffered ? "host offers ui:touch" : "host without ui:touch");
        OpenUi ui (*h);
        ASSERT_TRUE (ui.isOpen());
        ASSERT_TRUE (ui.idleUntil ([&] { return ui.shown(); }));

        for (const auto& s : switches)
        {
            SCOPED_TRACE (s.name);
            h->forget();
            ui.pointerTo (s.x, s.y);
            ui.button (true);
            ui.button (false);

            EXPECT_EQ (h->writesTo (s.port), std::vector<float> { s.flipped });
            EXPECT_EQ (h->writes.size(), 1u);
            const auto touches = touchOffered ? std::vector<Touch> { { s.port, true }, { s.port, false } } : std::vector<Touch> {};
            EXPECT_EQ (h->touches, touches);
        }
    }
}

TEST_F (Lv2Ui, OpensAndClosesManyTimesAlsoSideBySide)
{
    // Two UIs open at once (two instances of the plug-in), closed in the order they were opened:
    // the second keeps working after the first has gone, and nothing is left behind.
    for (int cycle = 0; cycle < 20; ++cycle)
    {
        SCOPED_TRACE (cycle);
        auto first = std::make_unique<OpenUi> (host, cycle % 2 == 0);
        OpenUi second (host);
        ASSERT_TRUE (first->isOpen());
        ASSERT_TRUE (second.isOpen());

        EXPECT_TRUE (first->peakLightComesOn());

        first->close();
        second.send (knobs[2].port, 0.0f);
        EXPECT_TRUE (second.idleUntil ([&] { return pointerAlong (second, knobs[2].left, knobs[2].top, knobs[2].size, lowerLeft) == Pointer::there; }));
        EXPECT_TRUE (second.peakLightComesOn());
        EXPECT_EQ (first->windowsInParent(), 0u);
        first = nullptr;

        second.close();
        EXPECT_EQ (second.windowsInParent(), 0u);
    }
    EXPECT_TRUE (host.writes.empty());
}
