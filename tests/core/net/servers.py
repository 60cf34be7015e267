"""Loopback servers for the network tests: an HTTPS server for the update
check and an SMTP server that requires STARTTLS for the error report.

    servers.py https CERT KEY OUT   serves /ok, /slow, /big, /fail; writes
                                    each posted body to OUT
    servers.py smtp CERT KEY OUT    writes a JSON summary of each mail to OUT

Prints the port on the first line, then runs until stdin closes."""
import json
import socket
import ssl
import sys
import threading
import time


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def https(cert, key, out):
    from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

    reply = (b'<?xml version="1.0"?><update>'
             b'<newest-version state="TRUE" version="12.0.0.1"/>'
             b'<last-version state="TRUE" version="11.0.0.160"/></update>')

    class Handler(BaseHTTPRequestHandler):
        def log_message(self, *args):
            pass

        def do_POST(self):
            body = self.rfile.read(int(self.headers.get("Content-Length", "0")))
            with open(out, "ab") as f:
                f.write(self.headers.get("Content-Type", "").encode() + b"\n" + body)
            if self.path == "/slow":
                time.sleep(5)
            if self.path == "/fail":
                self.send_response(500)
                self.end_headers()
                return
            if self.path == "/moved":
                # A redirect whose page looks like the answer itself.
                self.send_response(302)
                self.send_header("Location", "/ok")
                self.send_header("Content-Length", str(len(reply)))
                self.end_headers()
                self.wfile.write(reply)
                return
            data = reply if self.path != "/big" else b"<a>" + b"x" * 300000 + b"</a>"
            self.send_response(200)
            self.send_header("Content-Length", str(len(data)))
            self.end_headers()
            try:
                self.wfile.write(data)
            except OSError:
                pass

    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    server.socket = context.wrap_socket(server.socket, server_side=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server.server_address[1]


def smtp(cert, key, out):
    import email
    from email import policy
    from aiosmtpd.controller import Controller

    class Handler:
        async def handle_DATA(self, server, session, envelope):
            message = email.message_from_bytes(envelope.content, policy=policy.default)
            parts = []
            for part in message.walk():
                if part.is_multipart():
                    continue
                parts.append({
                    "type": part.get_content_type(),
                    "filename": part.get_filename(),
                    "content": part.get_payload(decode=True).decode("utf-8", "replace"),
                })
            summary = {
                "mail_from": envelope.mail_from,
                "rcpt": envelope.rcpt_tos,
                "from": str(message["From"]),
                "to": str(message["To"]),
                "subject": str(message["Subject"]),
                "type": message.get_content_type(),
                "tls": session.ssl is not None,
                "parts": parts,
                "raw_headers": [k for k in message.keys()],
            }
            with open(out, "a") as f:
                f.write(json.dumps(summary) + "\n")
            return "250 OK"

    context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    context.load_cert_chain(cert, key)
    port = free_port()
    controller = Controller(Handler(), hostname="127.0.0.1", port=port,
                            tls_context=context, require_starttls=True)
    controller.start()
    return port


def main():
    kind, cert, key, out = sys.argv[1:5]
    port = https(cert, key, out) if kind == "https" else smtp(cert, key, out)
    print(port, flush=True)
    sys.stdin.read()


main()
