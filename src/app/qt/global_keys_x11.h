// Global keys on an X server: passive grabs of Ctrl+Alt+digit on the root
// window, heard in a native event filter (a held key counts once), and
// Ctrl+V typed through XTest.
#pragma once

#include <QAbstractNativeEventFilter>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "window/window.h"

class X11GlobalKeys;

// Null when the application does not run on an X server.
std::unique_ptr<X11GlobalKeys> make_x11_global_keys(std::function<void(const std::string& event)> on_key);

class X11GlobalKeys : public QAbstractNativeEventFilter {
public:
  struct Impl;
  explicit X11GlobalKeys(std::unique_ptr<Impl> impl);
  ~X11GlobalKeys() override;

  // Grabs each key; returns the digits another client holds.
  std::vector<char> grab(const std::vector<GlobalKey>& keys);
  // Types Ctrl+V once the modifiers are up, waiting up to about 2 s without
  // blocking; on_done(true) once typed, on_done(false) when they stayed down
  // or the server would not type it (no XTEST, no key for Ctrl or V).
  void paste_when_released(std::function<void(bool typed)> on_done);
  bool paste_waiting() const;
  // The X window that has the keyboard focus now, asked of the server: the
  // toolkit learns of a change only later.
  unsigned long focus_window() const;

  bool nativeEventFilter(const QByteArray& type, void* message, qintptr* result) override;

private:
  std::unique_ptr<Impl> impl_;
};
