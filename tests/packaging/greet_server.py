"""An https server on 127.0.0.1 playing the web application for the package
test: "/" is a page that calls greet through the bridge and posts what it got
to "/result", which the server writes to a file.

    greet_server.py <port> <certificate> <key> <result file>
"""
import http.server
import os
import ssl
import sys

PAGE = b"""<!doctype html>
<meta charset="utf-8">
<title>package test</title>
<script>
(async () => {
  let outcome;
  try {
    outcome = "ok:" + await window.__VIREO_INTERNALS__.invoke("greet", { name: "package" });
  } catch (error) {
    outcome = "error:" + error;
  }
  await fetch("/result", { method: "POST", body: outcome });
})();
</script>
"""


def main():
    port, cert, key, result = int(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4]

    class Handler(http.server.BaseHTTPRequestHandler):
        def do_GET(self):
            body = PAGE if self.path == "/" else b""
            self.send_response(200 if body else 404)
            self.send_header("Content-Type", "text/html; charset=utf-8")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)

        def do_POST(self):
            body = self.rfile.read(int(self.headers.get("Content-Length", "0")))
            if self.path == "/result":
                with open(result + ".part", "wb") as out:
                    out.write(body)
                # Appears whole: the waiting test never reads half a line.
                os.replace(result + ".part", result)
            self.send_response(204)
            self.end_headers()

    server = http.server.ThreadingHTTPServer(("127.0.0.1", port), Handler)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    server.socket = context.wrap_socket(server.socket, server_side=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
