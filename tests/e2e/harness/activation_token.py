"""Asks the compositor for an xdg-activation token, as a launcher does for the program it starts,
and prints it. Speaks the Wayland wire protocol itself: Debian 12 has no Python binding for it."""
import os
import socket
import struct
import sys


class Connection:
    def __init__(self):
        path = os.path.join(os.environ["XDG_RUNTIME_DIR"], os.environ.get("WAYLAND_DISPLAY", "wayland-0"))
        self.socket = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.socket.connect(path)
        self.buffer = b""

    def send(self, target, opcode, *args):
        body = b""
        for arg in args:
            if isinstance(arg, str):
                data = arg.encode() + b"\0"
                body += struct.pack("=I", len(data)) + data + b"\0" * (-len(data) % 4)
            else:
                body += struct.pack("=I", arg)
        self.socket.sendall(struct.pack("=II", target, (8 + len(body)) << 16 | opcode) + body)

    def event(self):
        while True:
            if len(self.buffer) >= 8:
                target, size_opcode = struct.unpack("=II", self.buffer[:8])
                size = size_opcode >> 16
                if len(self.buffer) >= size:
                    body, self.buffer = self.buffer[8:size], self.buffer[size:]
                    return target, size_opcode & 0xFFFF, body
            data = self.socket.recv(4096)
            if not data:
                raise SystemExit("the compositor closed the connection")
            self.buffer += data


def string_at(body, offset):
    length = struct.unpack_from("=I", body, offset)[0]
    text = body[offset + 4:offset + 4 + length - 1].decode()
    return text, offset + 4 + length + (-length % 4)


DISPLAY, REGISTRY, SYNC, ACTIVATION, TOKEN = 1, 2, 3, 4, 5


def main():
    wayland = Connection()
    wayland.send(DISPLAY, 1, REGISTRY)  # wl_display.get_registry
    wayland.send(DISPLAY, 0, SYNC)  # wl_display.sync
    activation = None
    while True:
        target, opcode, body = wayland.event()
        if target == REGISTRY and opcode == 0:  # wl_registry.global
            name = struct.unpack_from("=I", body)[0]
            interface, _ = string_at(body, 4)
            if interface == "xdg_activation_v1":
                activation = name
        elif target == SYNC:
            break
        elif target == DISPLAY and opcode == 0:
            raise SystemExit(f"protocol error: {body!r}")
    if activation is None:
        raise SystemExit("the compositor offers no xdg_activation_v1")
    wayland.send(REGISTRY, 0, activation, "xdg_activation_v1", 1, ACTIVATION)  # wl_registry.bind
    wayland.send(ACTIVATION, 1, TOKEN)  # xdg_activation_v1.get_activation_token
    wayland.send(TOKEN, 3)  # xdg_activation_token_v1.commit
    while True:
        target, opcode, body = wayland.event()
        if target == TOKEN and opcode == 0:  # xdg_activation_token_v1.done
            print(string_at(body, 0)[0])
            return
        if target == DISPLAY and opcode == 0:
            raise SystemExit(f"protocol error: {body!r}")


if __name__ == "__main__":
    main()
