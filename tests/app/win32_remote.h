// A block of memory in the process that owns a window, for the common
// controls' queries that take a pointer: Windows copies no pointer of a
// message above WM_USER across processes, so a tool asking another program's
// control passes an address in that program and reads the answer back, as
// Windows UI test tools do.
#pragma once

#include <windows.h>

template <typename Block>
class RemoteBlock {
 public:
  explicit RemoteBlock(HWND window) {
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    process_ = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, pid);
    if (process_ != nullptr)
      remote_ = static_cast<Block*>(
          VirtualAllocEx(process_, nullptr, sizeof(Block), MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
  }
  ~RemoteBlock() {
    if (remote_ != nullptr) VirtualFreeEx(process_, remote_, 0, MEM_RELEASE);
    if (process_ != nullptr) CloseHandle(process_);
  }
  RemoteBlock(const RemoteBlock&) = delete;
  RemoteBlock& operator=(const RemoteBlock&) = delete;

  // The block's address in the other process; null when it could not be had.
  Block* remote() const { return remote_; }
  bool write(const Block& block) const {
    return remote_ != nullptr && WriteProcessMemory(process_, remote_, &block, sizeof block, nullptr);
  }
  bool read(Block& block) const {
    return remote_ != nullptr && ReadProcessMemory(process_, remote_, &block, sizeof block, nullptr);
  }

 private:
  HANDLE process_ = nullptr;
  Block* remote_ = nullptr;
};
