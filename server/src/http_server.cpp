/*
 * Serves HTTP/1.1 with Boost.Beast: one io_context thread accepts connections and runs all socket
 * work, while a thread pool runs the request handler. Each Session reads the headers, checks the
 * transfer coding and the path's body limit, reads the body, and hands a copied HttpRequest to a
 * worker. The answer is then written back on the connection's strand as a string, a file or a
 * chunked stream. After a complete answer the connection reads its next request; refusals and
 * answers that end the connection half-close, drain and close. stop sets a flag that ends stream
 * waits on workers, and it stops the io_context.
 */
#include "http_server.h"

#include <array>
#include <atomic>
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <future>
#include <iostream>
#include <limits>
#include <nlohmann/json.hpp>

namespace tindral {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = net::ip::tcp;

// Shared by this listener's refusals and by the router; the JSON serializer escapes the message.
HttpResponse json_error(int status, std::string_view message) {
  HttpResponse response;
  response.status = status;
  response.headers.emplace_back("Content-Type", "application/json; charset=utf-8");
  response.body = nlohmann::json{{"error", message}}.dump();
  return response;
}

namespace {

// Pieces of a streamed answer are gathered up to this size before each write.
constexpr size_t kStreamPiece = 64 * 1024;
// How long, and how much, a refused body is still read before the connection closes.
constexpr std::chrono::seconds kLingerTime{2};
constexpr size_t kLingerBytes = 8 << 20;

// Any error in Beast's HTTP category counts as malformed, except end of stream and a partial
// message, which mean the peer stopped sending.
bool is_parse_error(const beast::error_code& ec) {
  return &ec.category() == &http::make_error_code(http::error::end_of_stream).category() &&
         ec != http::error::end_of_stream && ec != http::error::partial_message;
}

template <class Message>
void set_headers(Message& message, const HttpResponse& response, bool keep_alive) {
  // Headers are inserted rather than set, so a name listed twice in the response is sent twice.
  message.result(static_cast<unsigned>(response.status));
  for (const auto& [name, value] : response.headers) message.insert(name, value);
  message.keep_alive(keep_alive);
}

// A session lives as long as some pending handler holds its shared_ptr. handler_, settings_,
// workers_ and stopping_ refer into the server's Impl, which must outlive every session.
class Session : public std::enable_shared_from_this<Session> {
 public:
  Session(tcp::socket socket, const HttpHandler& handler, const HttpServerSettings& settings,
          net::thread_pool& workers, const std::atomic<bool>& stopping)
      : stream_(std::move(socket)),
        handler_(handler),
        settings_(settings),
        workers_(workers),
        stopping_(stopping) {
    beast::error_code ec;
    // On failure, peer_ holds the address of a default endpoint rather than ending the connection.
    peer_ = stream_.socket().remote_endpoint(ec).address().to_string();
  }

  void start() {
    // From here on every socket operation of the session runs serialized on the socket's strand.
    net::dispatch(stream_.get_executor(), [self = shared_from_this()] { self->read_header(); });
  }

 private:
  void read_header() {
    // A Beast parser handles one message, so each request gets a fresh one. buffer_ is kept, so
    // bytes of a pipelined request that were already read stay available.
    parser_.emplace();
    parser_->header_limit(static_cast<std::uint32_t>(settings_.header_limit));
    // The path's own limit is set once the headers name the path.
    parser_->body_limit(std::numeric_limits<std::uint64_t>::max());
    stream_.expires_after(settings_.header_timeout);
    http::async_read_header(
        stream_, buffer_, *parser_,
        [self = shared_from_this()](beast::error_code ec, size_t) { self->on_header(ec); });
  }

  void on_header(beast::error_code ec) {
    if (ec) return on_read_error(ec);
    const auto& req = parser_->get();
    const std::string_view target(req.target().data(), req.target().size());
    // The path without its query string is what body_limit and the router expect.
    const std::string path(target.substr(0, target.find('?')));
    // A coding other than chunked leaves the body's end unknown: refused rather than guessed.
    if (req.count(http::field::transfer_encoding) != 0 && !parser_->chunked()) {
      return refuse(501, "transfer coding not supported");
    }
    const size_t limit = settings_.body_limit(path);
    // A declared length over the limit is refused before any body byte is read; for example, 9 MiB
    // declared against an 8 MiB limit gives 413.
    if (const auto length = parser_->content_length(); length && *length > limit) {
      return refuse(413, "request body too large");
    }
    parser_->body_limit(limit);  // holds for chunked bodies as they stream in
    // The interim 100 Continue goes out only after the limit checks and only when a body is still
    // expected, so an oversized upload is refused before the client sends it.
    if (beast::iequals(req[http::field::expect], "100-continue") && !parser_->is_done()) {
      // The 11 is the HTTP/1.1 version. The shared_ptr is captured by the completion handler so
      // the message outlives the asynchronous write.
      auto go_on = std::make_shared<http::response<http::empty_body>>(http::status::continue_, 11);
      stream_.expires_after(settings_.write_timeout);
      return http::async_write(stream_, *go_on,
                               [self = shared_from_this(), go_on](beast::error_code ec, size_t) {
                                 if (ec) return self->close();
                                 self->read_body();
                               });
    }
    read_body();
  }

  void read_body() {
    stream_.expires_after(settings_.body_timeout);
    http::async_read(stream_, buffer_, *parser_,
                     [self = shared_from_this()](beast::error_code ec, size_t) {
                       if (ec) return self->on_read_error(ec);
                       self->dispatch_request();
                     });
  }

  void on_read_error(const beast::error_code& ec) {
    if (ec == http::error::body_limit) return refuse(413, "request body too large");
    if (ec == http::error::header_limit) return refuse(431, "request headers too large");
    if (is_parse_error(ec)) return refuse(400, "malformed request");
    close();  // the client left, or was too slow
  }

  void dispatch_request() {
    // release moves the message out of the parser; read_header builds a new parser for the next
    // request.
    auto message = parser_->release();
    keep_alive_ = message.keep_alive();
    auto request = std::make_shared<HttpRequest>();
    request->method = std::string(message.method_string().data(), message.method_string().size());
    const std::string_view target(message.target().data(), message.target().size());
    const auto question = target.find('?');
    request->path = std::string(target.substr(0, question));
    if (question != std::string_view::npos) request->query = target.substr(question + 1);
    for (const auto& field : message) {
      request->headers.emplace_back(
          std::string(field.name_string().data(), field.name_string().size()),
          std::string(field.value().data(), field.value().size()));
    }
    request->body = std::move(message.body());
    request->peer = peer_;
    stream_.expires_never();  // the handler may take its time; the answer has its own limit
    // The handler runs on the worker pool, so a slow handler does not hold up the io thread. An
    // exception is logged and answered as a 500.
    net::post(workers_, [self = shared_from_this(), request] {
      HttpResponse response;
      try {
        response = self->handler_(*request);
      } catch (const std::exception& e) {
        std::cerr << "tindral-server: " << request->method << " " << request->path
                  << " failed: " << e.what() << "\n";
        response = json_error(500, "internal error");
      }
      self->answer(std::move(response));
    });
  }

  // On a worker thread.
  void answer(HttpResponse response) {
    if (response.stream) return write_stream(response);
    // A file that cannot be opened, for example one removed after the router found it, is answered
    // as a JSON 404 instead.
    if (response.file) {
      http::response<http::file_body> message;
      beast::error_code ec;
      message.body().open(response.file->c_str(), beast::file_mode::scan, ec);
      if (!ec) {
        set_headers(message, response, keep_alive_);
        message.prepare_payload();
        return write(std::move(message), false);
      }
      response = json_error(404, "not found");
    }
    http::response<http::string_body> message;
    set_headers(message, response, keep_alive_);
    message.body() = std::move(response.body);
    message.prepare_payload();
    write(std::move(message), false);
  }

  // A refusal before the request was read whole: the connection cannot be reused.
  void refuse(int status, std::string_view message) {
    HttpResponse response = json_error(status, message);
    http::response<http::string_body> reply;
    // With keep-alive false the reply announces that the connection will close.
    set_headers(reply, response, false);
    reply.body() = std::move(response.body);
    reply.prepare_payload();
    write(std::move(reply), true);
  }

  template <class Body>
  void write(http::response<Body>&& message, bool close_after) {
    // The message is moved into a shared_ptr so it outlives the write. The write starts on the
    // strand because answer runs on a worker thread.
    auto shared = std::make_shared<http::response<Body>>(std::move(message));
    net::dispatch(stream_.get_executor(), [self = shared_from_this(), shared, close_after] {
      self->stream_.expires_after(self->settings_.write_timeout);
      http::async_write(self->stream_, *shared,
                        [self, shared, close_after](beast::error_code ec, size_t) {
                          // need_eof also ends the connection when the response itself requires
                          // it, such as after a request without keep-alive.
                          self->after_answer(ec, close_after || shared->need_eof());
                        });
    });
  }

  void after_answer(const beast::error_code& ec, bool close_after) {
    if (ec) return close();
    if (close_after) return linger();
    read_header();  // a pipelined request may already wait in the buffer
  }

  // Closing with unread bytes pending would reset the connection, and the client could lose
  // the answer before reading it; so the rest of a refused body is read and dropped for a
  // moment first, up to a bound.
  void linger() {
    beast::error_code ignored;
    // The half-close sends end of stream after the answer while reading goes on.
    stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
    stream_.expires_after(kLingerTime);
    discard(0);
  }

  void discard(size_t dropped) {
    // The deadline set in linger covers every read in the loop, so draining ends after 2 seconds,
    // after more than 8 MiB, or when the peer closes, whichever comes first.
    if (dropped > kLingerBytes) return close();
    auto scratch = std::make_shared<std::array<char, 16 * 1024>>();
    stream_.async_read_some(net::buffer(*scratch), [self = shared_from_this(), scratch, dropped](
                                                       beast::error_code ec, size_t n) {
      if (ec) return self->close();
      self->discard(dropped + n);
    });
  }

  // Runs one asynchronous write on the connection's strand and waits for it on this worker.
  template <class Start>
  beast::error_code wait_for_write(Start start) {
    // The promise is shared so that the completion handler can still set it after this function
    // has returned early on stop.
    auto done = std::make_shared<std::promise<beast::error_code>>();
    auto result = done->get_future();
    net::dispatch(stream_.get_executor(), [this, start, done] {
      stream_.expires_after(settings_.write_timeout);
      start([done](beast::error_code ec, size_t) { done->set_value(ec); });
    });
    // Polling every 200 ms means a server stop does not leave a worker blocked on a peer that has
    // stopped reading.
    while (result.wait_for(std::chrono::milliseconds(200)) != std::future_status::ready) {
      if (stopping_) return net::error::operation_aborted;
    }
    return result.get();
  }

  void write_stream(const HttpResponse& response) {
    http::response<http::empty_body> head;
    set_headers(head, response, keep_alive_);
    // A chunked body lets the answer start before its length is known.
    head.chunked(true);
    http::response_serializer<http::empty_body> serializer(head);
    beast::error_code ec = wait_for_write(
        [&](auto handler) { http::async_write_header(stream_, serializer, handler); });
    std::string piece;
    // Sends the gathered text as one chunk unless an earlier write failed, then empties the
    // buffer; it returns whether writing may go on.
    auto flush = [&] {
      if (!ec && !piece.empty()) {
        ec = wait_for_write([&](auto handler) {
          net::async_write(stream_, http::make_chunk(net::buffer(piece)), handler);
        });
      }
      piece.clear();
      return !ec;
    };
    // Text is gathered until it reaches 64 KiB, so pieces of 40 KiB and then 30 KiB go out as one
    // 70 KiB chunk. Returning false tells the producer to stop.
    response.stream([&](std::string_view text) {
      piece.append(text);
      return piece.size() < kStreamPiece ? !ec : flush();
    });
    // The terminating chunk is sent only if every earlier write succeeded.
    if (flush()) {
      ec = wait_for_write(
          [&](auto handler) { net::async_write(stream_, http::make_chunk_last(), handler); });
    }
    // Back on the strand, an error closes the connection, a missing keep-alive lingers, and
    // otherwise the next request is read.
    net::dispatch(stream_.get_executor(),
                  [self = shared_from_this(), ec] { self->after_answer(ec, !self->keep_alive_); });
  }

  void close() {
    beast::error_code ignored;
    stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
    stream_.close();
  }

  beast::tcp_stream stream_;
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::string_body>> parser_;
  const HttpHandler& handler_;
  const HttpServerSettings& settings_;
  net::thread_pool& workers_;
  const std::atomic<bool>& stopping_;
  std::string peer_;
  bool keep_alive_ = true;
};

}  // namespace

// A single io_context, with concurrency hint 1, carries the acceptor, the retry timer and every
// session; workers_ runs the handlers.
class HttpServer::Impl {
 public:
  Impl(HttpHandler handler, HttpServerSettings settings)
      : handler_(std::move(handler)),
        settings_(std::move(settings)),
        acceptor_(ioc_),
        retry_timer_(ioc_),
        workers_(settings_.workers) {}

  // stop comes before join, so workers waiting in wait_for_write see stopping_ and return, letting
  // the pool finish.
  ~Impl() {
    stop();
    workers_.join();
  }

  // Returns the port actually bound, which matters when port 0 asks the system to choose one. An
  // unparsable host or any failing step gives nullopt.
  std::optional<int> bind(const std::string& host, int port) {
    beast::error_code ec;
    const auto address = net::ip::make_address(host, ec);
    if (ec) return std::nullopt;
    const tcp::endpoint endpoint(address, static_cast<unsigned short>(port));
    acceptor_.open(endpoint.protocol(), ec);
    if (!ec) acceptor_.set_option(net::socket_base::reuse_address(true), ec);
    if (!ec) acceptor_.bind(endpoint, ec);
    if (!ec) acceptor_.listen(net::socket_base::max_listen_connections, ec);
    if (ec) return std::nullopt;
    return acceptor_.local_endpoint().port();
  }

  // Blocks the calling thread until stop is called or the io_context runs out of work.
  void run() {
    accept();
    ioc_.run();
  }

  void stop() {
    stopping_ = true;
    ioc_.stop();
  }

 private:
  void accept() {
    acceptor_.async_accept(
        net::make_strand(ioc_), [this](beast::error_code ec, tcp::socket socket) {
          // An aborted accept means the acceptor was shut down, so accepting stops here.
          if (ec == net::error::operation_aborted) return;
          if (ec) {
            // Out of descriptors, most likely: wait a moment instead of spinning.
            retry_timer_.expires_after(std::chrono::milliseconds(50));
            return retry_timer_.async_wait([this](beast::error_code) { accept(); });
          }
          beast::error_code ignored;
          // Disabling Nagle's algorithm lets small answers go out without delay.
          socket.set_option(tcp::no_delay(true), ignored);
          std::make_shared<Session>(std::move(socket), handler_, settings_, workers_, stopping_)
              ->start();
          // Re-arms the accept so the next connection is taken while this session runs.
          accept();
        });
  }

  // Declaration order matters: settings_ is built before workers_ reads its worker count, and ioc_
  // before the acceptor and timer built on it.
  HttpHandler handler_;
  HttpServerSettings settings_;
  std::atomic<bool> stopping_{false};
  net::io_context ioc_{1};
  tcp::acceptor acceptor_;
  net::steady_timer retry_timer_;
  net::thread_pool workers_;
};

HttpServer::HttpServer(HttpHandler handler, HttpServerSettings settings)
    : impl_(std::make_unique<Impl>(std::move(handler), std::move(settings))) {}

HttpServer::~HttpServer() = default;

std::optional<int> HttpServer::bind(const std::string& host, int port) {
  return impl_->bind(host, port);
}

void HttpServer::run() { impl_->run(); }

void HttpServer::stop() { impl_->stop(); }

}  // namespace tindral
