#!/usr/bin/env bash
# Makes an ECDSA P-256 key pair for signing update information, unless the
# folder has one already:
#   <folder>/<name>_private.pem   the private key: keep it secret, offline
#   <folder>/<name>_public.pem    the public key the program is built with
# Usage: make_publisher_key.sh <folder> <name>
set -euo pipefail
folder=$1
name=$2
private=$folder/${name}_private.pem
public=$folder/${name}_public.pem
if [ -f "$private" ] && [ -f "$public" ]; then exit 0; fi
mkdir -p "$folder"
(umask 077 && openssl ecparam -genkey -name prime256v1 -noout -out "$private")
openssl ec -in "$private" -pubout -out "$public" 2>/dev/null
echo "made the key pair $private, $public"
