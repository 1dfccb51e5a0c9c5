import { WarningOutlined } from '@ant-design/icons';
import { Flex, Typography } from 'antd';
import { t } from '../i18n';
import { keyCharacters, utf8Length } from '../password';
import { KEY_SOURCE_BYTES } from '../settings';
import { STRENGTH_LEVELS, useStrength } from '../strength';

interface PasswordHintsProps {
  password: string;
  /** The key is made from the whole password (the strong container), not its first bytes. */
  wholePassword: boolean;
}

/**
 * Advice under a new password: the strength of what forms the key, and whether
 * part of the password is ignored. Never blocks.
 */
export function PasswordHints({ password, wholePassword }: PasswordHintsProps) {
  const score = useStrength(wholePassword ? password : keyCharacters(password));
  const level = score === null ? null : STRENGTH_LEVELS[score];
  const tooLong = !wholePassword && utf8Length(password) > KEY_SOURCE_BYTES;
  // The meter's row is kept while empty, so that the fields below stay where they are.
  return (
    <Flex vertical gap={2}>
      <div className="strength-slot">
        {level && (
          <Flex align="center" gap="small" className="strength-meter">
            <div className="strength-track">
              <div
                className="strength-fill"
                style={{
                  width: `${(((score ?? 0) + 1) * 100) / STRENGTH_LEVELS.length}%`,
                  background: level.color,
                }}
              />
            </div>
            <Typography.Text className="strength-label" style={{ color: level.color }}>
              {t(level.label)}
            </Typography.Text>
          </Flex>
        )}
      </div>
      {tooLong && (
        <Typography.Text type="warning" className="hint-text">
          <WarningOutlined /> {t('password.tooLong', { bytes: KEY_SOURCE_BYTES })}
        </Typography.Text>
      )}
    </Flex>
  );
}
