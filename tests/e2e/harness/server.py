"""Fixture site served on 127.0.0.1 over http and https. Tests get data out of its pages with the
page driver (page_driver.py) and see every request it was sent in `requests`."""
import http.server
import os
import queue
import socketserver
import ssl
import subprocess
import tempfile
import threading

# Each test runs in a network of its own (scripts/isolated), so the ports are fixed: the test
# configurations (configs/base.json) name them.
HTTPS_PORT = 18644
HTTP_PORT = 18645
HTTPS = f"https://127.0.0.1:{HTTPS_PORT}"
HTTP = f"http://127.0.0.1:{HTTP_PORT}"

SITE = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "site")


class _Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def do_GET(self):
        server = self.server.fixture
        server.requests.put({"path": self.path, "headers": dict(self.headers)})
        path = self.path.split("?", 1)[0]
        route = server.routes.get(path)
        if route:
            return route(self)
        file_path = os.path.normpath(os.path.join(SITE, path.lstrip("/")))
        if not file_path.startswith(SITE) or not os.path.isfile(file_path):
            return self.send_body(404, b"not found", "text/plain")
        with open(file_path, "rb") as f:
            body = f.read()
        kind = "text/html" if file_path.endswith(".html") else "application/octet-stream"
        self.send_body(200, body, kind)

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        data = self.rfile.read(length)
        route = self.server.fixture.post_routes.get(self.path.split("?", 1)[0])
        if route:
            return route(self, data)
        self.send_body(404, b"not found", "text/plain")

    def send_body(self, status, body, kind, extra_headers=None):
        self.send_response(status)
        self.send_header("Content-Type", kind)
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Access-Control-Allow-Origin", "*")
        for key, value in (extra_headers or {}).items():
            self.send_header(key, value)
        self.end_headers()
        if body:
            self.wfile.write(body)


class _Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True


def _certificate(directory):
    key = os.path.join(directory, "key.pem")
    cert = os.path.join(directory, "cert.pem")
    subprocess.run(
        ["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2",
         "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1,DNS:localhost",
         "-keyout", key, "-out", cert],
        check=True, capture_output=True)
    return cert, key


class FixtureSite:
    """Serves the fixture site on the given ports: `http_port` plain, `https_port` with a
    certificate made now (None: not served)."""

    def __init__(self, http_port=HTTP_PORT, https_port=HTTPS_PORT):
        self.requests = queue.Queue()
        self.routes = {}
        # Path -> function(handler, body) for POST requests.
        self.post_routes = {}
        self.servers = []
        self.directory = tempfile.mkdtemp(prefix="selo-e2e-site-")
        if http_port:
            self._serve(http_port, None)
        if https_port:
            self._serve(https_port, _certificate(self.directory))

    def _serve(self, port, certificate):
        server = _Server(("127.0.0.1", port), _Handler)
        server.fixture = self
        if certificate:
            context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
            context.load_cert_chain(*certificate)
            server.socket = context.wrap_socket(server.socket, server_side=True)
        threading.Thread(target=server.serve_forever, daemon=True).start()
        self.servers.append(server)

    def close(self):
        for server in self.servers:
            server.shutdown()
            server.server_close()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
        return False
