#!/usr/bin/python3
"""Another program that holds a key combination on the X display (a grab on
the root window, as a desktop's shortcut daemon makes), until it is ended.

    hold_key.py ctrl+alt+j      (says "held" once it holds it)
"""
import ctypes
import sys
import time

x = ctypes.CDLL("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x.XDefaultRootWindow.restype = ctypes.c_ulong
x.XStringToKeysym.restype = ctypes.c_ulong
x.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x.XGrabKey.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                       ctypes.c_int]
x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
MASKS = {"ctrl": 1 << 2, "alt": 1 << 3, "shift": 1 << 0, "super": 1 << 6}

*modifiers, key = sys.argv[1].split("+")
display = x.XOpenDisplay(None)
code = x.XKeysymToKeycode(display, x.XStringToKeysym(key.encode()))
mask = sum(MASKS[m] for m in modifiers)
for lock in (0, 1 << 1, 1 << 4, (1 << 1) | (1 << 4)):
    x.XGrabKey(display, code, mask | lock, x.XDefaultRootWindow(display), 0, 1, 1)
x.XSync(display, 0)
print("held", flush=True)
while True:
    time.sleep(3600)
