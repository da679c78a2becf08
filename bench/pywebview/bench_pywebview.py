# pywebview (Debian's python3-webview, GTK backend) as a benchmark contender:
# one window, 1200x800 and maximized like morvela's, loading the given address,
# with a js_api whose greet answers like morvela's command.
#   python3 bench_pywebview.py URL
import sys

import webview
from webview.platforms import gtk as webview_gtk


class Api:
    def greet(self, name):
        return "Hello, %s! You've been greeted from C++!" % name


_show = webview_gtk.BrowserView.show


def show_maximized(self):
    self.window.maximize()
    _show(self)


webview_gtk.BrowserView.show = show_maximized
webview.create_window("pywebview", sys.argv[1], js_api=Api(), width=1200, height=800)
webview.start(gui="gtk")
