#!/usr/bin/env bash
# Installs what is missing, builds, starts the stand-in server with the demo database on loopback
# and opens the program against it; the server stops when the program ends.
#
#   bash scripts/run.sh [--check] [--no-build] [program options...]
#
# First run: creates the local settings in ${XDG_DATA_HOME:-~/.local/share}/zarvik-melvane/
# (customer key, transport key, a self-signed TLS certificate whose fingerprint the client's
# configuration keeps, the demo database with the administrator's first password) and
# prints the login data once. --check does everything but open the program: a client logs in as
# the administrator, then the server stops. --no-build skips setup and build.
# Environment: ZM_BUILD_DIR, ZM_TCP_PORT / ZM_HTTP_PORT (instead of the settings' ports),
# ZM_CLIENT_CONFIG (write the client's configuration there instead of where the program reads it).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ZM_BUILD_DIR:-$root/build}

check=0
prepare=1
client_args=()
for arg in "$@"; do
  case "$arg" in
    --check) check=1 ;;
    --no-build) prepare=0 ;;
    *) client_args+=("$arg") ;;
  esac
done

say() { printf 'run.sh: %s\n' "$*" >&2; }
die() { say "$*"; exit 1; }

if [ $prepare -eq 1 ]; then
  "$root/scripts/setup.sh"
  "$root/scripts/build.sh"
fi
command -v python3 >/dev/null || die "python3 não encontrado (scripts/setup.sh o instala)."
for exe in server/zm-server server/tools/zm-demodb src/ZarvikMelvane; do
  [ -x "$build/$exe" ] || die "$build/$exe não existe: compile com scripts/build.sh."
done

local_dir=${XDG_DATA_HOME:-$HOME/.local/share}/zarvik-melvane
settings=$local_dir/server.ini
setup() { python3 "$root/scripts/localsetup.py" "$@"; }

# --- local settings and the demo database ---------------------------------------------------
umask 077
first=$(setup init "$local_dir")
database=$(setup value "$local_dir" database)
customer_key=$(setup value "$local_dir" customerKey)
tcp_port=${ZM_TCP_PORT:-$(setup value "$local_dir" tcpPort)}
http_port=${ZM_HTTP_PORT:-$(setup value "$local_dir" httpPort)}
if [ ! -f "$database" ]; then
  "$build/server/tools/zm-demodb" --database "$database" < "$local_dir/admin-password" \
    || die "não foi possível criar o banco de demonstração $database."
fi
if [ "$first" = "new" ]; then
  cat <<EOF

  Instalação de demonstração criada. Dados de acesso (mostrados só agora):
    Chave:   $customer_key
    Usuário: ADMIN
    Senha:   $(cat "$local_dir/admin-password")
  O programa não pede outra senha no primeiro acesso: esta vale até ser trocada
  na troca de senha do cadastro de usuários.
  Configurações locais: $local_dir

EOF
else
  say "dados de acesso em $local_dir (server.ini, admin-password)."
fi

# --- the server: ours from a previous start, or a new one -------------------------------------
# The run command that started the server holds server.lock while it lives: a server whose owner
# is gone is adopted (and stopped at the end), one whose owner lives is shared.
server_bin=$(readlink -f "$build/server/zm-server")
pid_file=$local_dir/server.pid
log_file=$local_dir/server.log
server_pid=""
owner=0

ours() {
  local pid=$1
  [ -n "$pid" ] && [ -r "/proc/$pid/cmdline" ] || return 1
  [ "$(readlink -f "/proc/$pid/exe" 2>/dev/null)" = "$server_bin" ] || return 1
  tr '\0' '\n' < "/proc/$pid/cmdline" | grep -qxF -- "$settings"
}

stop_server() {
  if [ $owner -eq 1 ] && [ -n "$server_pid" ] && ours "$server_pid"; then
    kill -TERM "$server_pid" 2>/dev/null || true
    for _ in $(seq 50); do ours "$server_pid" || break; sleep 0.1; done
    ours "$server_pid" && kill -KILL "$server_pid" 2>/dev/null
    rm -f "$pid_file"
    say "servidor parado."
  fi
}
trap stop_server EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

exec 9>"$local_dir/server.lock"
flock -n 9 && owner=1
previous="" previous_tcp="" previous_http=""
[ -f "$pid_file" ] && read -r previous previous_tcp previous_http < "$pid_file" || true
if ours "$previous" && [ -n "$previous_tcp" ] && [ -n "$previous_http" ]; then
  server_pid=$previous
  tcp_port=$previous_tcp
  http_port=$previous_http
  say "usando o servidor já em execução (pid $server_pid, tcp $tcp_port)."
elif [ $owner -eq 0 ]; then
  die "outra execução de run.sh está iniciando o servidor; tente de novo."
else
  [ -f "$log_file" ] && mv -f "$log_file" "$log_file.1"
  "$server_bin" --settings "$settings" --tcp-port "$tcp_port" --http-port "$http_port" \
    > "$log_file" 2>&1 9>&- &
  server_pid=$!
  echo "$server_pid $tcp_port $http_port" > "$pid_file"
  for _ in $(seq 150); do
    grep -q '^zm-server: tcp' "$log_file" 2>/dev/null && break
    kill -0 "$server_pid" 2>/dev/null || break
    sleep 0.1
  done
  if ! grep -q '^zm-server: tcp' "$log_file" 2>/dev/null; then
    tail -n 5 "$log_file" >&2 || true
    die "o servidor não iniciou (portas $tcp_port/$http_port; ZM_TCP_PORT e ZM_HTTP_PORT escolhem outras). Registro: $log_file"
  fi
  say "servidor em 127.0.0.1, tcp $tcp_port, http $http_port (registro: $log_file)."
fi
if [ $owner -eq 0 ]; then
  exec 9>&-
fi

# --- the client's configuration ---------------------------------------------------------------
target=(--program "$build/src/ZarvikMelvane")
[ -n "${ZM_CLIENT_CONFIG:-}" ] && target=(--file "$ZM_CLIENT_CONFIG")
client_config=$(setup client-config "${target[@]}" --server 127.0.0.1 --protocol tcp/ip --port "$tcp_port" \
  --customer-key "$customer_key" --user ADMIN --transport-key-file "$local_dir/transport.key" \
  --certificate "$local_dir/server.crt")
say "configuração do cliente: $client_config"

if [ $check -eq 1 ]; then
  probe=$build/tests/tst_runscript
  [ -x "$probe" ] || die "$probe não existe: compile com scripts/build.sh."
  if ! report=$(ZM_RUN_CONFIG=$client_config ZM_RUN_SETTINGS=$local_dir QT_QPA_PLATFORM=offscreen \
                "$probe" loginWithGeneratedSettings 2>&1 9>&-); then
    printf '%s\n' "$report" | grep -E '^(FAIL|   Loc)' >&2 || true
    die "o acesso do administrador falhou."
  fi
  say "verificação concluída: o administrador entrou no servidor."
  exit 0
fi

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ "${QT_QPA_PLATFORM:-}" != offscreen ]; then
  say "sem tela (DISPLAY vazio): o programa não é aberto."
  if [ -t 0 ] && [ $owner -eq 1 ]; then
    say "o servidor continua em 127.0.0.1:$tcp_port até Ctrl+C."
    wait "$server_pid" || true
  else
    say "sem terminal para Ctrl+C, o servidor não fica em execução."
  fi
  exit 0
fi

set +e
"$build/src/ZarvikMelvane" "${client_args[@]}" 9>&-
status=$?
set -e
exit $status
