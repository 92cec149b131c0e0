/*
 * Injects pointer input and restacks windows over one X connection shared by every call. The first
 * call to any function here opens it, and it stays open until the program exits. Without a server
 * or its XTEST extension, the functions return false and send nothing.
 */
#include "x_input.h"

#include <QByteArray>
#include <QWidget>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

namespace XInput {

namespace {

struct Connection {
    xcb_connection_t* c = nullptr;
    xcb_window_t root = 0;
    bool ok = false;
    Connection()
    {
        c = xcb_connect(nullptr, nullptr);
        // An early return leaves ok false but c set, since xcb_connect gives an object even on
        // failure, which the destructor must still release.
        if (xcb_connection_has_error(c)) return;
        const xcb_query_extension_reply_t* test = xcb_get_extension_data(c, &xcb_test_id);
        if (!test || !test->present) return;
        root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        ok = true;
    }
    ~Connection()
    {
        if (c) xcb_disconnect(c);
    }
    // Sends one fake event at once: what follows is the server's delivery to the window and Qt's
    // reading of it.
    bool fake(uint8_t type, uint8_t detail, int16_t x = 0, int16_t y = 0)
    {
        if (!ok) return false;
        // For motion, detail 0 means absolute coordinates, counted from the root window; for a
        // button, detail is its number.
        xcb_test_fake_input(c, type, detail, XCB_CURRENT_TIME, type == XCB_MOTION_NOTIFY ? root : XCB_NONE, x, y, 0);
        xcb_flush(c);
        // True says only that the connection still stands; no reply is awaited.
        return !xcb_connection_has_error(c);
    }
};

Connection& connection()
{
    static Connection connection;
    return connection;
}

}  // namespace

bool available() { return connection().ok; }

bool raise(const QWidget* window)
{
    Connection& x = connection();
    if (!x.ok) return false;
    const uint32_t above = XCB_STACK_MODE_ABOVE;
    xcb_configure_window(x.c, xcb_window_t(window->winId()), XCB_CONFIG_WINDOW_STACK_MODE, &above);
    xcb_flush(x.c);
    return !xcb_connection_has_error(x.c);
}

bool moveTo(const QWidget* widget, QPoint at)
{
    const QPoint global = widget->mapToGlobal(at);
    return connection().fake(XCB_MOTION_NOTIFY, 0, int16_t(global.x()), int16_t(global.y()));
}

bool press(int button) { return connection().fake(XCB_BUTTON_PRESS, uint8_t(button)); }
bool release(int button) { return connection().fake(XCB_BUTTON_RELEASE, uint8_t(button)); }
// A failed press sends no release.
bool click(int button) { return press(button) && release(button); }

}  // namespace XInput
