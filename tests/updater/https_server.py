"""A tiny https file server for the updater tests.

Serves GET requests from a root directory, on 127.0.0.1 and a free port that
it prints as its first line:
  <path>          the file, with status 200 and its length
  <path>.stream   the file, with status 200 and no length (ends at close)
  <path>.status   no body, with the status code written in that file
  <path>.redirect a 302 to the address written in that file
  <path>.stall    status 200 announcing a body 1 MiB longer than that file,
                  the file, then nothing more until the client hangs up;
                  <path>.stalled appears once the server waits
anything else is 404.
"""
import http.server
import os
import ssl
import sys


class Handler(http.server.BaseHTTPRequestHandler):
    root = "."

    def do_GET(self):
        path = os.path.join(self.root, self.path.split("?", 1)[0].lstrip("/"))
        if os.path.isfile(path):
            self.send_file(path, with_length=True)
        elif os.path.isfile(path + ".stream"):
            self.send_file(path + ".stream", with_length=False)
        elif os.path.isfile(path + ".status"):
            self.send_response(int(open(path + ".status").read().strip()))
            self.end_headers()
        elif os.path.isfile(path + ".stall"):
            self.stall(path)
        elif os.path.isfile(path + ".redirect"):
            self.send_response(302)
            self.send_header("Location", open(path + ".redirect").read().strip())
            self.send_header("Content-Length", "0")
            self.end_headers()
        else:
            self.send_error(404)

    def send_file(self, path, with_length):
        data = open(path, "rb").read()
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        if with_length:
            self.send_header("Content-Length", str(len(data)))
        else:
            self.close_connection = True
        self.end_headers()
        self.wfile.write(data)

    def stall(self, path):
        data = open(path + ".stall", "rb").read()
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        self.send_header("Content-Length", str(len(data) + 1024 * 1024))
        self.end_headers()
        self.wfile.write(data)
        self.wfile.flush()
        open(path + ".stalled", "w").close()
        try:
            while self.connection.recv(1):
                pass
        except OSError:
            pass
        self.close_connection = True

    def log_message(self, *args):
        pass


class Server(http.server.ThreadingHTTPServer):
    def handle_error(self, request, client_address):
        pass  # clients that hang up early or refuse the certificate


def main():
    root, cert, key = sys.argv[1:4]
    Handler.root = root
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    server = Server(("127.0.0.1", 0), Handler)
    server.socket = context.wrap_socket(server.socket, server_side=True)
    print(server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
