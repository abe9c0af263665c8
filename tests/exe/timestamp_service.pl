#!/usr/bin/perl
# A throwaway RFC 3161 timestamp service for the signing tests: listens on the
# loopback address at a port the system picks, prints that port on a line of
# its own once it accepts connections, and answers every HTTP POST of a
# timestamp query with OpenSSL's `ts -reply`, signed by the authority that
# CONFIG names. It serves until it is stopped. Perl's socket modules come with
# every Debian machine, as the signing tools' openssl does.
#   timestamp_service.pl CONFIG WORKDIR
use strict;
use warnings;
use IO::Socket::INET;

@ARGV == 2 or die "usage: timestamp_service.pl CONFIG WORKDIR\n";
my ($config, $work) = @ARGV;
my $server = IO::Socket::INET->new(LocalAddr => '127.0.0.1', LocalPort => 0, Listen => 5, ReuseAddr => 1)
    or die "timestamp_service: cannot listen: $!\n";
$| = 1;
print $server->sockport, "\n";
# From here on what openssl says goes to a log, not to whoever waits for the port.
open(STDOUT, '>>', "$work/service.log") or die "timestamp_service: $work: $!\n";
open(STDERR, '>&', \*STDOUT) or die "timestamp_service: $!\n";

while (my $client = $server->accept) {
    my $length = 0;
    while (my $line = <$client>) {
        $length = $1 if $line =~ /^Content-Length:\s*(\d+)/i;
        last if $line =~ /^\r?\n$/;
    }
    my $query = '';
    while (length $query < $length) {
        read($client, $query, $length - length $query, length $query) or last;
    }
    open(my $out, '>:raw', "$work/query.tsq") or die "timestamp_service: $work: $!\n";
    print $out $query;
    close $out;
    my $reply = '';
    if (system('openssl', 'ts', '-reply', '-config', $config, '-queryfile', "$work/query.tsq",
            '-out', "$work/reply.tsr") == 0 && open(my $in, '<:raw', "$work/reply.tsr")) {
        local $/;
        $reply = <$in>;
    }
    if (length $reply) {
        print $client "HTTP/1.1 200 OK\r\nContent-Type: application/timestamp-reply\r\n",
            "Content-Length: ", length $reply, "\r\nConnection: close\r\n\r\n", $reply;
    } else {
        print $client "HTTP/1.1 500 Internal Server Error\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    }
    close $client;
}
